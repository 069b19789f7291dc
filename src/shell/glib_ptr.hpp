#pragma once
// GLib ownership in one place.
// Rules: a GObject we create or ref is held by GObjectPtr (unref on reset);
// borrowed pointers stay raw; g_autofree / g_autoptr for locals; signals on
// objects that outlive their handler's data are disconnected in destructors.
#include <glib-object.h>

#include <utility>

namespace pv::shell {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes ownership of one reference.
  explicit GObjectPtr(T* owned) : p_(owned) {}
  GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& o) noexcept {
    if (this != &o) reset(std::exchange(o.p_, nullptr));
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  static GObjectPtr ref(T* borrowed) { return GObjectPtr(borrowed ? static_cast<T*>(g_object_ref(borrowed)) : nullptr); }

  void reset(T* owned = nullptr) {
    if (p_) g_object_unref(p_);
    p_ = owned;
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace pv::shell

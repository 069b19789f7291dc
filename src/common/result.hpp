#pragma once
// A value or one failure message. C++20 has no std::expected; this is the
// small form the commands need: failures cross the bridge as one string.
#include <string>
#include <utility>
#include <variant>

namespace pv {

struct Failure {
  std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

struct Unit {};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  const std::string& error() const { return std::get<1>(v_).message; }
  Failure failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, Failure> v_;
};

using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace pv

// Propagates a failure to the caller; binds the value otherwise.
//   PV_TRY(auto db, db_open(path));
#define PV_CONCAT_INNER(a, b) a##b
#define PV_CONCAT(a, b) PV_CONCAT_INNER(a, b)
#define PV_TRY(decl, expr) PV_TRY_IMPL(PV_CONCAT(pv_try_, __LINE__), decl, expr)
#define PV_TRY_IMPL(tmp, decl, expr)              \
  auto tmp = (expr);                              \
  if (!tmp.ok()) return ::pv::Failure{tmp.error()}; \
  decl = std::move(tmp).value()

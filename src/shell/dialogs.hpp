#pragma once
// Open, folder, save and message dialogs of the dialog facility. The window
// uses GtkFileChooserNative; the test build can swap in preset answers.
#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "lib/shell_dialog_options.hpp"

namespace pv::shell {

// The chosen paths (empty when cancelled).
using PathsFn = std::function<void(std::vector<std::string>)>;

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  virtual void open(const FileDialogOptions& options, PathsFn done) = 0;
  virtual void save(const FileDialogOptions& options, PathsFn done) = 0;
  virtual void message(const std::string& text, const std::optional<std::string>& title,
                       const std::optional<std::string>& kind, std::function<void()> done) = 0;
};

std::unique_ptr<DialogBackend> gtk_dialog_backend(GtkWindow* parent);

// Answers queued paths in order (an empty entry is a cancel); messages close at once.
class PresetDialogBackend final : public DialogBackend {
 public:
  void push(std::vector<std::string> answer) { answers_.push_back(std::move(answer)); }
  void open(const FileDialogOptions&, PathsFn done) override { done(next()); }
  void save(const FileDialogOptions&, PathsFn done) override { done(next()); }
  void message(const std::string&, const std::optional<std::string>&, const std::optional<std::string>&,
               std::function<void()> done) override {
    done();
  }

 private:
  std::vector<std::string> next() {
    if (answers_.empty()) return {};
    auto a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }
  std::deque<std::vector<std::string>> answers_;
};

}  // namespace pv::shell

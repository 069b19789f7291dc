/*
 * Implements the dialog backend with GTK: file choosers for open, folder and save, and a modal
 * message box. Each call shows its dialog and returns at once. A heap-allocated job or callback
 * carries the caller's completion through the response signal and is freed there, after which the
 * completion receives the result.
 */
#include "shell/dialogs.hpp"

#include <filesystem>


namespace pv::shell {
namespace {

// Holds the dialog's only reference from creation and the completion; on_file_response releases
// both.
struct FileDialogJob {
  GtkFileChooserNative* dialog;
  PathsFn done;
};

// Any response other than accept, such as cancel or closing, gives an empty path list. The
// completion is moved out and the job freed before it runs, so done may start another dialog
// without touching this job.
void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* job = static_cast<FileDialogJob*>(data);
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* l = files; l; l = l->next) {
      paths.emplace_back(static_cast<char*>(l->data));
      // Each filename string from the list is copied into paths and then freed.
      g_free(l->data);
    }
    g_slist_free(files);
  }
  PathsFn done = std::move(job->done);
  g_object_unref(job->dialog);
  delete job;
  done(std::move(paths));
}

void run_file_dialog(GtkWindow* parent, GtkFileChooserAction action, const FileDialogOptions& o, PathsFn done) {
  // This title is used when the options carry none.
  const char* fallback = action == GTK_FILE_CHOOSER_ACTION_SAVE ? "Save" : "Open";
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(o.title ? o.title->c_str() : fallback, parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // Multiple selection is switched off for save even when the options ask for it.
  gtk_file_chooser_set_select_multiple(chooser, o.multiple && action != GTK_FILE_CHOOSER_ACTION_SAVE);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (o.default_path && !o.default_path->empty()) {
    std::filesystem::path p(*o.default_path);
    std::error_code ec;
    // A default path that is a directory sets the starting folder for any action. Otherwise save
    // splits the path: /home/u/a.txt opens /home/u with the name a.txt, while a relative a.txt
    // only fills the name. Open preselects only absolute file paths.
    if (std::filesystem::is_directory(p, ec)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      if (p.is_absolute()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
      gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    } else if (p.is_absolute()) {
      gtk_file_chooser_set_filename(chooser, p.c_str());
    }
  }
  for (const auto& f : o.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    // Each extension is turned into a glob by case_free_pattern before being added to the filter.
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, case_free_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  // The job is freed only in on_file_response, so it lives until the dialog responds.
  auto* job = new FileDialogJob{dialog, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), job);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

class GtkDialogBackend final : public DialogBackend {
 public:
  explicit GtkDialogBackend(GtkWindow* parent) : parent_(parent) {}

  void open(const FileDialogOptions& o, PathsFn done) override {
    run_file_dialog(parent_, o.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, o,
                    std::move(done));
  }
  void save(const FileDialogOptions& o, PathsFn done) override {
    run_file_dialog(parent_, GTK_FILE_CHOOSER_ACTION_SAVE, o, std::move(done));
  }
  void message(const std::string& text, const std::optional<std::string>& title,
               const std::optional<std::string>& kind, std::function<void()> done) override {
    GtkMessageType type = GTK_MESSAGE_INFO;
    // Any kind other than warning or error, including none, shows an info message.
    if (kind == "warning") type = GTK_MESSAGE_WARNING;
    if (kind == "error") type = GTK_MESSAGE_ERROR;
    GtkWidget* dialog = gtk_message_dialog_new(parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    if (title) gtk_window_set_title(GTK_WINDOW(dialog), title->c_str());
    auto* fn = new std::function<void()>(std::move(done));
    // The dialog is destroyed before the completion runs, and the heap copy of done is deleted
    // after it.
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
                       auto* f = static_cast<std::function<void()>*>(data);
                       gtk_widget_destroy(GTK_WIDGET(d));
                       (*f)();
                       delete f;
                     }),
                     fn);
    gtk_widget_show(dialog);
  }

 private:
  GtkWindow* parent_;
};

}  // namespace

std::unique_ptr<DialogBackend> gtk_dialog_backend(GtkWindow* parent) { return std::make_unique<GtkDialogBackend>(parent); }

}  // namespace pv::shell

#pragma once
// The main window "main" with its web view, its web context (profile and
// schemes) and the bridge's message handler.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "lib/host.hpp"
#include "lib/shell_fs.hpp"
#include "lib/window_port.hpp"
#include "shell/dialogs.hpp"
#include "shell/event_emitter.hpp"
#include "shell/facilities.hpp"
#include "shell/glib_ptr.hpp"

namespace pv {
class AssetTable;
}

namespace pv::shell {

class MainWindow final : public WindowPort {
 public:
  // The web view's profile lives in `<data_dir>/webview/`.
  MainWindow(const AssetTable& assets, const std::filesystem::path& data_dir, bool automation);
  ~MainWindow() override;

  const std::string& label() const { return label_; }
  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }
  EventEmitter& events() { return *events_; }

  // Serves commands through `host` from now on, then loads the interface.
  void start(Host& host);
  void destroy();

  // Window actions of the page.
  void minimize();
  void toggle_maximize();
  bool is_maximized() const;
  // Raises the close request, as the system close button does; the page decides.
  void request_close();
  // Moves the window with the pointer press that started the page's drag.
  Status start_dragging();

  DialogBackend& dialogs() { return *dialogs_; }
  FsScope& fs_scope() { return fs_scope_; }
  const AppFolders& folders() const { return folders_; }
  // Runs file work off the main thread.
  void run_blocking(std::function<void()> fn);

  Status set_background(Rgba colour) override;

 private:
  static void on_app_scheme(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static void on_view_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);

  void open_clicked_link(const std::string& uri);
#if PLUMVALE_AUTOMATION
  // Test build only: the end-to-end suite presets the dialogs' answers.
  bool handle_automation_call(const std::string& name, const Json& args, const AnswerFn& answer);
#endif

  void handle_message(std::string text, WebKitScriptMessageReply* reply);
  bool page_is_app_origin() const;

  const AssetTable& assets_;
  std::string label_ = "main";
  std::string token_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;  // owned by window_
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  GtkCssProvider* background_css_ = nullptr;
  std::unique_ptr<EventEmitter> events_;
  AppFolders folders_;
  FsScope fs_scope_;
  std::unique_ptr<DialogBackend> dialogs_;
  Facilities facilities_;
  Host* host_ = nullptr;
  GdkEvent* last_press_ = nullptr;
  int last_width_ = -1, last_height_ = -1;
  bool web_process_gone_ = false;
  bool destroyed_ = false;
};

}  // namespace pv::shell

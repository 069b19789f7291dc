#pragma once
// The main window "main" with its web view, its web context (profile and
// schemes) and the bridge's message handler.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lib/host.hpp"
#include "lib/window_port.hpp"
#include "shell/event_emitter.hpp"
#include "shell/facilities.hpp"
#include "shell/glib_ptr.hpp"

namespace pv {
class AssetTable;
}

namespace pv::shell {

class MainWindow final : public WindowPort {
 public:
  MainWindow(const AssetTable& assets, const std::filesystem::path& profile_dir, bool automation);
  ~MainWindow() override;

  const std::string& label() const { return label_; }
  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }
  EventEmitter& events() { return *events_; }

  // Serves commands through `host` from now on, then loads the interface.
  void start(Host& host);
  void destroy();

  Status set_background(Rgba colour) override;

 private:
  static void on_app_scheme(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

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
  Facilities facilities_;
  Host* host_ = nullptr;
  bool destroyed_ = false;
};

}  // namespace pv::shell

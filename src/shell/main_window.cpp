/*
 * Builds the application's one GTK window around a WebKit view and links the page to the native
 * side. The constructor gives the view its own web context and profile, serves the app scheme from
 * the asset table, and injects a bridge shim that carries a per-window token. GTK and WebKit
 * signals go to static callbacks that get the MainWindow back as user data. Bridge messages arrive
 * on the main thread in on_message, are parsed and dispatched on the host's serial executor, and
 * their answers return to the main thread through send_reply. Until start supplies a Host, bridge
 * calls are refused and clicked links are ignored.
 */
#include "shell/main_window.hpp"

#include <libsoup/soup.h>

#include <cstdio>
#include <string_view>

#include "common/uuid.hpp"
#include "lib/assets/asset_resolver.hpp"
#include "lib/config.hpp"
#include "lib/links.hpp"
#include "shell/bridge_shim.hpp"
#include "shell/file_drop.hpp"
#include "shell/local_file_scheme.hpp"
#include "shell/main_thread.hpp"

namespace pv::shell {
namespace {

// Keeps a script-message reply, and the JavaScript context its answer is built in, alive until the
// answer is sent. It is not copyable, so one release matches the one extra reference that
// on_message takes.
struct PendingReply {
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c) : reply(r), context(GObjectPtr<JSCContext>::ref(c)) {}
  PendingReply(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;
};

// Wraps an answer in the JSON object the shim receives. On success the value is already JSON text
// and goes in verbatim: "42" becomes {"ok":true,"value":42}. On failure the text is an error
// message and is escaped as a JSON string.
std::string envelope(const CallAnswer& a) {
  std::string out;
  if (a.ok) {
    // The prefix {"ok":true,"value": is 19 characters and the closing brace makes 20, so one
    // allocation holds the whole result.
    out.reserve(a.json.size() + 20);
    out = "{\"ok\":true,\"value\":";
    out += a.json;
  } else {
    out = "{\"ok\":false,\"error\":";
    append_json_string(out, a.json);
  }
  out += "}";
  return out;
}

// Answers may be produced on any executor thread, so building the JSC string and returning it to
// WebKit is always posted to the main loop. The shared pointer keeps the reply alive until that
// posted task runs.
void send_reply(std::shared_ptr<PendingReply> pending, CallAnswer answer) {
  post_to_main([pending = std::move(pending), answer = std::move(answer)] {
    std::string text = envelope(answer);
    JSCValue* value = jsc_value_new_string_from_bytes(
        pending->context.get(), g_bytes_new_take(g_memdup2(text.data(), text.size()), text.size()));
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
  });
}

// substr clamps to the string's length, so a string shorter than the prefix compares unequal
// instead of throwing.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

constexpr const char* kResizedEvent = "window://resize";

}  // namespace

// The order matters: the website data manager and context come first, the scheme is registered and
// the content manager set up before the view exists, because the view takes its context and
// content manager at construction. The window and the parts that use *this come last.
MainWindow::MainWindow(const AssetTable& assets, const std::filesystem::path& data_dir, bool automation)
    : assets_(assets),
      token_(new_uuid()),
      folders_(resolve_app_folders(data_dir)),
      fs_scope_({folders_.config, folders_.data, folders_.local_data, folders_.cache, folders_.log},
                data_dir / std::string(config::kWebViewProfileDir)) {
  // Website data and cache live in separate subfolders of the same profile folder that fs_scope_
  // is given above.
  const std::filesystem::path profile_dir = data_dir / std::string(config::kWebViewProfileDir);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (profile_dir / "data").c_str(), "base-cache-directory", (profile_dir / "cache").c_str(),
      nullptr);
  context_.reset(webkit_web_context_new_with_website_data_manager(data));
  // The new context holds its own reference to the data manager, so the local one is dropped here.
  g_object_unref(data);

  WebKitWebContext* ctx = context_.get();
  const std::string scheme(config::kAppScheme);
  // Every request on the app scheme is answered by on_app_scheme from the asset table. Marking the
  // scheme secure and CORS-enabled lets the page use secure-context APIs and fetch from it.
  webkit_web_context_register_uri_scheme(ctx, scheme.c_str(), &MainWindow::on_app_scheme, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  register_local_file_scheme(ctx);

  // Automation is allowed only when asked for. The session it starts is routed to this window's
  // view in on_automation_started.
  if (automation) {
    webkit_web_context_set_automation_allowed(ctx, TRUE);
    g_signal_connect(ctx, "automation-started", G_CALLBACK(&MainWindow::on_automation_started), this);
  }

  content_.reset(webkit_user_content_manager_new());
  // The signal detail after "::" selects which message handler's messages reach on_message. It has
  // to name the handler registered on this line, or bridge calls would never arrive.
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), kBridgeHandlerName, nullptr);
  g_signal_connect(content_.get(), "script-message-with-reply-received::plumvale", G_CALLBACK(&MainWindow::on_message),
                   this);
  // The shim is built with this window's token, and on_message refuses any call that does not echo
  // the token back.
  const std::string shim = bridge_shim_source(token_);
  const std::string allow = std::string(config::kAppOrigin) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  // The shim is injected only into the top frame, before any page script runs, and only for URLs
  // under the app origin, so other pages and subframes never see the token.
  WebKitUserScript* script = webkit_user_script_new(shim.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content_.get(), script);
  webkit_user_script_unref(script);

  // is-controlled-by-automation can only be set when the view is created, so it is passed here
  // instead of through a setter later.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager",
                                       content_.get(), "is-controlled-by-automation", automation ? TRUE : FALSE,
                                       nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // Developer tools are off, clipboard access from script is on, and swipe navigation is off, so
  // the page cannot be swiped away from the app URL.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&MainWindow::on_decide_policy), this);
  // A window.close() from the page destroys the whole window through destroy, which guards against
  // a second destroy.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(+[](MainWindow* self) { self->destroy(); }), this);
  // Never a second web view: window.open of a web link goes to the system handler.
  g_signal_connect(view_, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer self) -> GtkWidget* {
                     // Returning nullptr refuses the new view; a web link is still handed to the
                     // system through open_clicked_link.
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     if (uri && is_system_link(uri)) static_cast<MainWindow*>(self)->open_clicked_link(uri);
                     return nullptr;
                   }),
                   this);
  // Each press is recorded so start_dragging can begin a window move from it. The size handler
  // reports resizes to the page, and the termination handler lets the window close without the
  // page.
  g_signal_connect(view_, "button-press-event", G_CALLBACK(&MainWindow::on_button_press), this);
  g_signal_connect(view_, "size-allocate", G_CALLBACK(&MainWindow::on_view_allocate), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&MainWindow::on_web_process_terminated), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(config::kWindowTitle).c_str());
  // The minimum size is enforced through geometry hints; the default size applies only to the
  // first showing.
  gtk_window_set_default_size(GTK_WINDOW(window_), config::kWindowWidth, config::kWindowHeight);
  GdkGeometry hints{};
  hints.min_width = config::kWindowMinWidth;
  hints.min_height = config::kWindowMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  // A hidden title-bar widget keeps client-side decorations (shadow and
  // resize edges) without any visible bar: the page draws its own.
  GtkWidget* empty_bar = gtk_event_box_new();
  // GTK takes ownership of the empty bar widget.
  gtk_window_set_titlebar(GTK_WINDOW(window_), empty_bar);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Destroying the one window ends the GTK main loop, so closing the window quits the application.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::on_delete), this);

  // The event emitter needs the finished view. Drop watching, dialogs and facilities need the
  // emitter or the window, so they are set up last.
  events_ = std::make_unique<EventEmitter>(view_);
  watch_file_drops(view_, *events_);
  dialogs_ = gtk_dialog_backend(GTK_WINDOW(window_));
  register_facilities(facilities_, *this);
}

// Only the CSS provider and the copied press event are released here; the window and view are left
// to GTK.
MainWindow::~MainWindow() {
  if (background_css_) g_object_unref(background_css_);
  if (last_press_) gdk_event_free(last_press_);
}

// host_ is set before the first load, because on_message refuses bridge calls while host_ is null.
void MainWindow::start(Host& host) {
  host_ = &host;
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_window_present(GTK_WINDOW(window_));
  webkit_web_view_load_uri(view_, std::string(config::kAppStartUrl).c_str());
}

void MainWindow::destroy() {
  // A second call would act on a widget already destroyed, so the flag makes repeat calls do
  // nothing.
  if (destroyed_) return;
  destroyed_ = true;
  gtk_widget_destroy(window_);
}

// These act on the GTK window directly and must run on the main thread like any GTK call.
void MainWindow::minimize() { gtk_window_iconify(GTK_WINDOW(window_)); }

void MainWindow::toggle_maximize() {
  if (is_maximized()) {
    gtk_window_unmaximize(GTK_WINDOW(window_));
  } else {
    gtk_window_maximize(GTK_WINDOW(window_));
  }
}

bool MainWindow::is_maximized() const { return gtk_window_is_maximized(GTK_WINDOW(window_)) != FALSE; }

// Closing normally goes through the page, which receives kCloseRequestedEvent and decides what
// happens.
void MainWindow::request_close() {
  // A page whose web process is gone can no longer hold or confirm the request.
  if (web_process_gone_) return destroy();
  events_->emit(kCloseRequestedEvent, nullptr);
}

Status MainWindow::start_dragging() {
  // The move needs the root coordinates, button and timestamp of a real press. Before the first
  // press there is nothing to drag from, so it fails.
  if (!last_press_) return fail("no pointer press to drag from");
  const GdkEventButton& press = last_press_->button;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(press.button), static_cast<gint>(press.x_root),
                             static_cast<gint>(press.y_root), press.time);
  return ok_status();
}

void MainWindow::run_blocking(std::function<void()> fn) {
  // Before start there is no executor, so the work runs at once on the calling thread.
  if (!host_) return fn();
  host_->executors().post_blocking(std::move(fn));
}

// Returning TRUE stops GTK's default handler, so the window stays open while the page handles the
// close request. Once the web process has died, returning FALSE lets GTK destroy the window
// directly.
gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  if (self->web_process_gone_) return FALSE;
  self->request_close();
  return TRUE;
}

gboolean MainWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  // Only single presses are stored; double and triple press events leave the stored press
  // unchanged. GDK frees the event after the handler returns, so a copy is kept and the old one is
  // freed.
  if (event->type == GDK_BUTTON_PRESS) {
    if (self->last_press_) gdk_event_free(self->last_press_);
    self->last_press_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  }
  // Returning FALSE lets the event continue to the page.
  return FALSE;  // the page still gets the press
}

void MainWindow::on_view_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  // Sizes are reported in device pixels: an 800 by 600 allocation at scale 2 becomes 1600 by 1200.
  const int scale = gtk_widget_get_scale_factor(widget);
  const int width = allocation->width * scale, height = allocation->height * scale;
  if (width == self->last_width_ && height == self->last_height_) return;
  // The first allocation only records the size, since last_width_ starts at -1. Later changes emit
  // the resize event, and an unchanged size returns above without emitting.
  const bool first = self->last_width_ < 0;
  self->last_width_ = width;
  self->last_height_ = height;
  if (!first) self->events_->emit(kResizedEvent, Json{{"width", width}, {"height", height}});
}

void MainWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self_ptr) {
  // Once set, request_close and on_delete close the window directly instead of waiting on a page
  // that can no longer answer.
  static_cast<MainWindow*>(self_ptr)->web_process_gone_ = true;
}

// Launching runs on the blocking executor so the main loop never waits on the system handler.
// Without a host the link is dropped, and a failed launch is only logged.
void MainWindow::open_clicked_link(const std::string& uri) {
  if (!host_) return;
  host_->executors().post_blocking([uri] {
    Status s = link_launcher()->launch(uri);
    if (!s.ok()) g_warning("opening a link failed: %s", s.error().c_str());
  });
}

// Both the GTK window and the web view get the colour, so no other colour shows while the page is
// loading or resizing.
Status MainWindow::set_background(Rgba c) {
  Status result = ok_status();
  auto apply = [&] {
    // The alpha byte becomes a CSS fraction with four decimals; a = 128 gives 0.5020.
    char css[128];
    std::snprintf(css, sizeof css, "window, window.background { background-color: rgba(%u,%u,%u,%.4f); }", c.r, c.g,
                  c.b, c.a / 255.0);
    // A single provider is attached to the window once. Later calls replace its CSS instead of
    // stacking providers.
    if (!background_css_) {
      background_css_ = gtk_css_provider_new();
      gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(background_css_),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    GError* error = nullptr;
    if (!gtk_css_provider_load_from_data(background_css_, css, -1, &error)) {
      result = fail(error ? error->message : "css");
      g_clear_error(&error);
      return;  // the web view's colour is set only after the window's
    }
    GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(view_, &rgba);
  };
  // GTK calls must run on the main thread. run_on_main_sync waits for the task, so the lambda's
  // references to result and c stay valid; calling it from the main thread is not allowed, hence
  // the direct call.
  if (on_main_thread()) {
    apply();
  } else {
    run_on_main_sync(apply);
  }
  return result;
}

bool MainWindow::page_is_app_origin() const {
  // A view with no URI yet counts as not the app's page. Otherwise the current URI must begin with
  // the start URL.
  const char* uri = webkit_web_view_get_uri(view_);
  return uri && starts_with(uri, config::kAppStartUrl);
}

void MainWindow::on_app_scheme(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  // The URI must be the origin itself or the origin followed by '/'. A URI that extends the
  // origin, such as the origin followed by "x/", is refused because the character after the origin
  // is not a slash.
  if (!starts_with(uri, config::kAppOrigin) || (uri.size() > config::kAppOrigin.size() &&
                                                 uri[config::kAppOrigin.size()] != '/')) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The rest of the URI after the origin, path and query included, is what the asset table
  // resolves.
  AssetResponse asset = resolve_asset(self->assets_, uri.substr(config::kAppOrigin.size()));
  const gsize size = asset.body.size();
  // The asset's body is copied because the response is read after this function returns and asset
  // is gone.
  GBytes* bytes = g_bytes_new_take(g_memdup2(asset.body.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  // The response keeps its own reference to the stream, as the request does to the response below.
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The CORS header names only the app origin, so only the app's own pages may read these
  // responses from script.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(config::kAppOrigin).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Always returns TRUE, which tells WebKit a reply will be given. Every path answers exactly once,
// either here or later from the executor.
gboolean MainWindow::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  // The reply is used after this handler returns, so an extra reference is taken here;
  // PendingReply releases it.
  webkit_script_message_reply_ref(reply);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    send_reply(pending, {false, "bridge messages must be JSON text"});
    return TRUE;
  }
  // The page origin and host are checked here on the main thread, where the view's URI can be
  // read. The same message as the token check below does not reveal which check refused the call.
  if (!self->page_is_app_origin() || !self->host_) {
    send_reply(pending, {false, "bridge calls are accepted only from the application's own page"});
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  std::string message(text);
  g_free(text);

  // Parsing happens off the main thread, on the serial worker, so that
  // window-class commands keep their call order.
  Host* host = self->host_;
  // The lambda keeps self and host as raw pointers, so the window and host must outlive the tasks
  // on the serial executor.
  host->executors().post_serial([self, host, pending, message = std::move(message)]() mutable {
    auto parsed = parse_json(message);
    // The raw text is no longer needed once parsed, so its memory is released even though the
    // lambda that holds it lives on.
    message.clear();
    message.shrink_to_fit();
    AnswerFn answer = [pending](CallAnswer a) { send_reply(pending, std::move(a)); };
    if (!parsed.ok() || !parsed->is_object()) {
      answer({false, "malformed bridge message: " + (parsed.ok() ? std::string("not an object") : parsed.error())});
      return;
    }
    Json& call = parsed.value();
    auto token = call.find("token");
    auto cmd = call.find("cmd");
    // The token must be a string equal to this window's token; a missing or non-string token is
    // refused the same way.
    if (token == call.end() || !token->is_string() || token->get_ref<const std::string&>() != self->token_) {
      answer({false, "bridge calls are accepted only from the application's own page"});
      return;
    }
    if (cmd == call.end() || !cmd->is_string()) {
      answer({false, "malformed bridge message: missing command name"});
      return;
    }
    std::string name = cmd->get<std::string>();
    // A missing "args" member becomes an empty object, so handlers can always look up named
    // arguments.
    Json args = call.contains("args") ? std::move(call["args"]) : Json::object();
#if PLUMVALE_AUTOMATION
    // Automation calls touch GTK state such as dialogs_, so they run on the main thread.
    if (starts_with(name, "automation:")) {
      post_to_main([self, name, args = std::move(args), answer] {
        if (!self->handle_automation_call(name, args, answer)) answer({false, "unknown automation call " + name});
      });
      return;
    }
#endif
    if (starts_with(name, "plugin:")) {
      // Facility calls also run on the main thread, with the window label and app origin as the
      // caller's identity.
      post_to_main([self, name, args = std::move(args), answer]() mutable {
        self->facilities_.call(name, args, FacilityCaller{self->label_, std::string(config::kAppOrigin)}, answer);
      });
      return;
    }
    // Any other command is dispatched on the serial executor, so commands keep the order in which
    // the page sent them.
    if (!host->dispatcher().dispatch(name, std::move(args), self, answer)) {
      answer({false, Dispatcher::unknown_command_message(name)});
    }
  });
  return TRUE;
}

// Only navigation and new-window decisions are handled; returning FALSE leaves response decisions
// to WebKit's default.
gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self_ptr) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The web view never leaves the app origin and never opens a second window.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && starts_with(uri, config::kAppStartUrl)) {
    // In-app navigation is the only navigation the view performs.
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // Links meant for another window (target=_blank, window.open, or a
  // click with Ctrl or Shift) open in the system's handler instead.
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  // A modified click is a link click with no button or the primary button, holding Ctrl or Shift
  // but not Alt or Meta. Ctrl+click opens the link externally; Ctrl+Alt+click is only ignored. A
  // plain click on an outside link is ignored, since this is only reached after the decision was
  // refused.
  const bool modified_click =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      webkit_navigation_action_get_mouse_button(action) <= 1 &&
      (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0 && (modifiers & (GDK_MOD1_MASK | GDK_META_MASK)) == 0;
  if (uri && (new_window || modified_click) && is_system_link(uri)) {
    static_cast<MainWindow*>(self_ptr)->open_clicked_link(uri);
  }
  return TRUE;
}

#if PLUMVALE_AUTOMATION
bool MainWindow::handle_automation_call(const std::string& name, const Json& args, const AnswerFn& answer) {
  // Returns false for any other name so the caller can answer that the call is unknown. Every
  // handled call is answered here, even when its arguments are bad.
  if (name != "automation:preset_dialogs") return false;
  // {answers: [[path…], …]}: each open or save dialog takes the next list (empty = cancelled).
  auto preset = std::make_unique<PresetDialogBackend>();
  try {
    // at() throws when "answers" is missing, and get<std::string>() throws on a non-string path.
    // The answer then reports the error, and dialogs_ keeps its old backend because it is replaced
    // only after every list has been read.
    for (const auto& a : args.at("answers")) {
      std::vector<std::string> paths;
      for (const auto& p : a) paths.push_back(p.get<std::string>());
      preset->push(std::move(paths));
    }
  } catch (const std::exception& e) {
    answer({false, std::string("automation:preset_dialogs: ") + e.what()});
    return true;
  }
  dialogs_ = std::move(preset);
  answer({true, "null"});
  return true;
}
#endif

// The automation session gets the application's name and version, and every view it asks for is
// this window's view.
void MainWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "plumvale");
  webkit_application_info_set_version(info, 1, 0, 15);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&MainWindow::on_automation_create_view), self);
}

WebKitWebView* MainWindow::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  // The session never gets a new view; it drives the one already in the window.
  return static_cast<MainWindow*>(self)->view_;
}

}  // namespace pv::shell

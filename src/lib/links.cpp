/*
 * Decides which URLs may leave the program and hands the accepted ones to a launcher.
 * open_external validates with is_openable_web_link, then calls the process-wide launcher, which
 * defaults to GIO's handler and can be replaced under a mutex. Scheme checks compare an
 * ASCII-lowercased prefix, so letter case in the scheme does not matter.
 */
#include "lib/links.hpp"

#include <gio/gio.h>
#include <glib.h>

#include <mutex>

namespace pv {
namespace {

// Refuses C0 controls, DEL and the C1 range, the listed white-space code points and the range
// 0x2000–0x200A, and the punctuation the header names.
bool refused_scalar(gunichar c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case 0x20: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
    case '"': case '&': case '\'': case '<': case '>': case '\\': case '^': case '`': case '|':
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string ascii_lower_prefix(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, n));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool has_scheme(std::string_view url, std::string_view prefix) {
  return url.size() >= prefix.size() && ascii_lower_prefix(url, prefix.size()) == prefix;
}

class GioLauncher final : public LinkLauncher {
 public:
  Status launch(const std::string& url) override {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      std::string message = error ? error->message : "unknown error";
      g_clear_error(&error);
      return fail(message);
    }
    return ok_status();
  }
};

std::mutex g_launcher_mutex;
std::shared_ptr<LinkLauncher> g_launcher;

}  // namespace

bool is_openable_web_link(std::string_view url) {
  if (!has_scheme(url, "https://") && !has_scheme(url, "http://")) return false;
  // Decoded by scalar value; text that is not UTF-8 is refused as a whole.
  if (!g_utf8_validate(url.data(), static_cast<gssize>(url.size()), nullptr)) return false;
  for (const char* p = url.data(); p < url.data() + url.size(); p = g_utf8_next_char(p)) {
    if (refused_scalar(g_utf8_get_char(p))) return false;
  }
  return true;
}

bool is_system_link(std::string_view url) {
  // These prefixes end at the colon, so "mailto:a@b" and "tel:1" match without slashes.
  for (std::string_view scheme : {"http:", "https:", "mailto:", "tel:"}) {
    if (has_scheme(url, scheme)) return true;
  }
  return false;
}

std::shared_ptr<LinkLauncher> system_link_launcher() { return std::make_shared<GioLauncher>(); }

std::shared_ptr<LinkLauncher> link_launcher() {
  std::lock_guard<std::mutex> g(g_launcher_mutex);
  // Created on first use, so a launcher a test installed earlier is kept.
  if (!g_launcher) g_launcher = system_link_launcher();
  return g_launcher;
}

void set_link_launcher(std::shared_ptr<LinkLauncher> launcher) {
  std::lock_guard<std::mutex> g(g_launcher_mutex);
  g_launcher = std::move(launcher);
}

Status open_external(const std::string& url) {
  if (!is_openable_web_link(url)) return fail(std::string(kOnlyHttpLinks));
  Status launched = link_launcher()->launch(url);
  if (!launched.ok()) return fail("打开链接失败：" + launched.error());
  return ok_status();
}

}  // namespace pv

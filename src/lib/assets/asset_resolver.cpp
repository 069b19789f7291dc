/*
 * Serves a page request from the embedded asset table. The path loses its query, fragment and one
 * trailing slash, and is then percent-decoded to UTF-8. Lookups try the exact key, then key.html,
 * then key/index.html, and finally /index.html; the first hit is typed by content sniffing and
 * extension.
 */
#include "lib/assets/asset_resolver.hpp"

#include <glib.h>

#include "lib/assets/content_type.hpp"

namespace pv {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode_utf8(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two following hex digits is kept literally; for example "%zz" stays as
    // written.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  // Decoded bytes that are not valid UTF-8 are repaired by GLib before lookup.
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
  gchar* fixed = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out(fixed);
  g_free(fixed);
  return out;
}

AssetResponse resolve_asset(const AssetTable& table, std::string_view request_path) {
  std::string_view raw = request_path.substr(0, request_path.find_first_of("?#"));
  // Example: "/" becomes empty, so the key is "/index.html".
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode_utf8(raw);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  const std::string key = "/" + path;

  // The last candidate makes any unknown path serve the index page; the 500 answer comes only when
  // that page is absent too or fails to decompress.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (auto body = table.read(candidate)) {
      AssetResponse r;
      r.content_type = std::string(asset_content_type(path, *body));
      r.body = std::move(*body);
      return r;
    }
  }
  return AssetResponse{500, "text/plain", "asset not found: " + key};
}

}  // namespace pv

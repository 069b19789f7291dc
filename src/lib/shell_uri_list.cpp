/*
 * Turns a dropped text/uri-list into local file paths with GLib, keeping only file URIs whose host
 * is empty or localhost and whose path is absolute.
 */
#include "lib/shell_uri_list.hpp"

#include <glib.h>

namespace pv {

std::vector<std::string> paths_from_uri_list(std::string_view text) {
  std::vector<std::string> out;
  std::string all(text);
  gchar** uris = g_uri_list_extract_uris(all.c_str());  // skips comments, trims CR LF
  for (gchar** u = uris; u && *u; ++u) {
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(*u, &host, nullptr);  // file: only, percent-decoded
    // A missing or empty host, or "localhost" in any letter case, counts as this machine.
    const bool local = !host || !*host || g_ascii_strcasecmp(host, "localhost") == 0;
    if (path && local && g_path_is_absolute(path)) out.emplace_back(path);
    g_free(path);
    g_free(host);
  }
  g_strfreev(uris);
  return out;
}

}  // namespace pv

#pragma once
// Files dropped on the window arrive as a text/uri-list.
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The absolute local paths of the list's file: URIs, in order; comment
// lines and other schemes are skipped.
std::vector<std::string> paths_from_uri_list(std::string_view text);

}  // namespace pv

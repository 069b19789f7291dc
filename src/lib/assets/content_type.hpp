#pragma once
#include <string_view>

namespace pv {

// The type of a served interface file: its signature first (except for
// ".svg" and except plain text), else its extension.
std::string_view asset_content_type(std::string_view path, std::string_view content);

// Recognised signature of binary formats, HTML, XML and shell scripts; empty if none.
std::string_view sniff_content_type(std::string_view content);

}  // namespace pv

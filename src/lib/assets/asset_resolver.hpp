#pragma once
// Answers a request of the page for its own origin from the asset table.
#include <string>
#include <string_view>

#include "lib/assets/asset_table.hpp"

namespace pv {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// `request_path` is the URL's path (query and fragment may still be attached).
AssetResponse resolve_asset(const AssetTable& table, std::string_view request_path);

// Percent-decoding as UTF-8; invalid sequences become U+FFFD.
std::string percent_decode_utf8(std::string_view text);

}  // namespace pv

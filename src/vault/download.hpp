#pragma once
// Downloading one image from the web into a folder.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace pv {

// The address as libcurl will request it, or the refusal message.
Result<std::string> check_image_url(std::string_view url);
bool is_image_ext(std::string_view rel_path);
// nullopt: follow; otherwise the reason the redirect is refused.
std::optional<std::string> image_download_redirect_policy(const std::vector<std::string>& requested,
                                                          std::string_view next);

// Test-only settings, set by tests through code: resolve entries in libcurl's
// "host:port:address" form, and a replacement judgement of the address
// actually connected to (so a loopback test server can be reached).
struct ImageDownloadTestHooks {
  std::vector<std::string> resolve;
  std::function<bool(std::string_view ip)> address_is_local;
  long total_timeout_ms = 0;  // 0: the normal 60 s
};
void set_image_download_test_hooks(std::optional<ImageDownloadTestHooks> hooks);

}  // namespace pv

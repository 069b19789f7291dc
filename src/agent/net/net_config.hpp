#pragma once
// Settings shared by the assistant's own HTTP requests: the User-Agent, the
// time limits, the header rules and the options every handle gets.
#include <curl/curl.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace pv::net {

inline constexpr const char* kAgentUserAgent = "Plumvale/0.1.0 (Linux; WebKitGTK)";

struct Limits {
  std::chrono::milliseconds chat_silence{120000};
  std::chrono::milliseconds http_get_total{45000};
  std::chrono::milliseconds fetch_total{30000};
};

// Set only by tests, through code: a resolve list (libcurl's "host:port:addr"
// form) for reaching a fake server under a public-looking name, and shortened
// time limits. The shipped program never sets them.
struct TestHooks {
  std::vector<std::string> resolve;
  Limits limits;
};
void set_test_hooks(TestHooks hooks);
void clear_test_hooks();
TestHooks current_hooks();

// Options of every request of this area: http and https only (redirects
// too), at most 10 redirects, the test resolve list when one is set.
// `resolve` must outlive the transfer.
void apply_common_options(CURL* h, curl_slist*& resolve);

bool is_authorization_header(std::string_view name);
// An RFC 7230 token name and a value free of control bytes other than tab.
Status check_header(std::string_view name, std::string_view value);

// Size caps for bodies read into memory.
inline constexpr std::size_t kHttpGetBodyCap = 16u << 20;
inline constexpr std::size_t kErrorBodyCap = 1u << 20;
inline constexpr std::size_t kFetchBodyCap = 10u << 20;

}  // namespace pv::net

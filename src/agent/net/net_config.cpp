/*
 * Keeps process-wide test hooks behind a mutex. Also holds the libcurl options and header checks
 * shared by the chat relay and the GET.
 */
#include "agent/net/net_config.hpp"

#include <mutex>

namespace pv::net {
namespace {
std::mutex g_mutex;
TestHooks g_hooks;
}  // namespace

void set_test_hooks(TestHooks hooks) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_hooks = std::move(hooks);
}

void clear_test_hooks() { set_test_hooks(TestHooks{}); }

// Returns a copy, so callers read the hooks without holding the lock.
TestHooks current_hooks() {
  std::lock_guard<std::mutex> g(g_mutex);
  return g_hooks;
}

void apply_common_options(CURL* h, curl_slist*& resolve) {
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Resolve entries go onto the caller's list, which must stay alive through the transfer. The
  // option is set only when the list is non-empty.
  for (const auto& entry : current_hooks().resolve) resolve = curl_slist_append(resolve, entry.c_str());
  if (resolve) curl_easy_setopt(h, CURLOPT_RESOLVE, resolve);
}

bool is_authorization_header(std::string_view name) {
  constexpr std::string_view kAuth = "authorization";
  // This is an ASCII case-insensitive exact match: "AUTHORIZATION" matches but "Authorization "
  // does not.
  if (name.size() != kAuth.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kAuth[i]) return false;
  }
  return true;
}

Status check_header(std::string_view name, std::string_view value) {
  static constexpr std::string_view kTokenPunct = "!#$%&'*+-.^_`|~";
  if (name.empty()) return fail("invalid HTTP header name");
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              kTokenPunct.find(c) != std::string_view::npos;
    if (!ok) return fail("invalid HTTP header name");
  }
  // Names must consist of token characters. Values may hold tab and bytes from 128 up, but no
  // other control byte or DEL, so "a\r\nb" is refused.
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if ((c < 32 && c != '\t') || c == 127) return fail("invalid HTTP header value");
  }
  return ok_status();
}

}  // namespace pv::net

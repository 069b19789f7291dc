/*
 * Decides whether a host, URL or connected address points at this machine or a private network.
 * is_local_url parses the URL with libcurl's URL API, maps non-ASCII names with ICU's UTS 46
 * routine, drops a trailing dot, then parses again so libcurl's reading of odd IPv4 forms reaches
 * is_local_host. Address tests compare inet_pton bytes with fixed IPv4 and IPv6 range lists;
 * IPv4-mapped IPv6 hosts use a shorter IPv4 list than connected addresses. The URL and address
 * checks treat anything unparsable as local, so they refuse rather than allow.
 */
#include "common/net/local_host_guard.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/net/curl_handles.hpp"

namespace pv {
namespace {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::array<std::uint8_t, 4>> parse_v4(const std::string& s) {
  std::array<std::uint8_t, 4> a{};
  if (inet_pton(AF_INET, s.c_str(), a.data()) != 1) return std::nullopt;
  return a;
}

std::optional<std::array<std::uint8_t, 16>> parse_v6(const std::string& s) {
  std::array<std::uint8_t, 16> a{};
  if (inet_pton(AF_INET6, s.c_str(), a.data()) != 1) return std::nullopt;
  return a;
}

bool v4_local(const std::array<std::uint8_t, 4>& a) {
  if (a[0] == 0 || a[0] == 10 || a[0] == 127) return true;
  if (a[0] == 100 && a[1] >= 64 && a[1] <= 127) return true;
  if (a[0] == 169 && a[1] == 254) return true;
  if (a[0] == 172 && a[1] >= 16 && a[1] <= 31) return true;
  if (a[0] == 192 && a[1] == 168) return true;
  // Of 255.x, only the broadcast address itself is local.
  return a[0] == 255 && a[1] == 255 && a[2] == 255 && a[3] == 255;
}

// The narrower list used for IPv4-mapped IPv6 host literals.
bool v4_mapped_short_local(const std::array<std::uint8_t, 4>& a) {
  if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0) return true;
  if (a[0] == 10 || a[0] == 127) return true;
  if (a[0] == 169 && a[1] == 254) return true;
  if (a[0] == 172 && a[1] >= 16 && a[1] <= 31) return true;
  return a[0] == 192 && a[1] == 168;
}

bool v6_local(const std::array<std::uint8_t, 16>& a, bool mapped_full_table) {
  bool zero_head = true;
  // Ten zero bytes lead the ::, ::1, IPv4-compatible and IPv4-mapped forms tested below.
  for (int i = 0; i < 10; ++i) zero_head = zero_head && a[i] == 0;
  if (zero_head && a[10] == 0 && a[11] == 0) {
    bool first_zero = a[12] == 0 && a[13] == 0 && a[14] == 0;
    if (first_zero && (a[15] == 0 || a[15] == 1)) return true;  // :: and ::1
    return false;                                                // IPv4-compatible
  }
  if ((a[0] & 0xfe) == 0xfc) return true;                  // fc00::/7
  if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) return true;  // fe80::/10
  if (zero_head && a[10] == 0xff && a[11] == 0xff) {
    std::array<std::uint8_t, 4> v4{a[12], a[13], a[14], a[15]};
    return mapped_full_table ? v4_local(v4) : v4_mapped_short_local(v4);
  }
  return false;
}

// Removes every leading '[' and trailing ']', so "[::1]" becomes "::1".
std::string strip_brackets(std::string_view host) {
  while (!host.empty() && host.front() == '[') host.remove_prefix(1);
  while (!host.empty() && host.back() == ']') host.remove_suffix(1);
  return std::string(host);
}

// The host libcurl would take from `url`, or nullopt when it has none.
std::optional<std::string> curl_host(const std::string& url) {
  // The handle frees itself on every return path.
  CurlUrl h(curl_url());
  if (!h) return std::nullopt;
  // The flags libcurl itself uses for CURLOPT_URL.
  if (curl_url_set(h.get(), CURLUPART_URL, url.c_str(),
                   CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  char* host = nullptr;
  if (curl_url_get(h.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr)
    return std::nullopt;
  // Copied before curl_free releases libcurl's buffer.
  std::string out(host);
  curl_free(host);
  return out;
}

// Maps an international name the way the resolver's IDN step does (UTS 46):
// full-width digits and letters become ASCII.
std::optional<std::string> idn_to_ascii(const std::string& host) {
  UErrorCode err = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &err);
  if (U_FAILURE(err)) return std::nullopt;
  // Four bytes per input byte plus slack leave room for the ASCII form.
  std::string out(host.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t n = uidna_nameToASCII_UTF8(idna, host.data(), static_cast<int32_t>(host.size()),
                                     out.data(), static_cast<int32_t>(out.size()), &info, &err);
  uidna_close(idna);
  // An ICU error, such as an output longer than the buffer, or a negative length gives no name.
  if (U_FAILURE(err) || n < 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  // Errors other than those about label shape mean the name cannot be resolved as given.
  constexpr uint32_t kTolerated = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                  UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                  UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if ((info.errors & ~kTolerated) != 0) return std::nullopt;
  return out;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

bool is_local_host(std::string_view host_text) {
  std::string host = ascii_lower(strip_brackets(host_text));
  // An empty host, e.g. from "[]", counts as local.
  if (host.empty()) return true;
  if (host == "localhost") return true;
  // Needs at least one character before ".localhost".
  if (host.size() > 10 && host.ends_with(".localhost")) return true;
  if (auto v4 = parse_v4(host)) return v4_local(*v4);
  // Literal IPv6 hosts use the short IPv4-mapped list.
  if (auto v6 = parse_v6(host)) return v6_local(*v6, false);
  return false;
}

bool is_local_url(std::string_view url) {
  auto host = curl_host(std::string(url));
  // A URL libcurl cannot parse, or one without a host, is refused as local.
  if (!host || host->empty()) return true;
  std::string h = *host;
  if (h.front() == '[') return is_local_host(h);
  if (!is_ascii(h)) {
    auto mapped = idn_to_ascii(h);
    // A name ICU cannot map is refused as local.
    if (!mapped) return true;
    h = *mapped;
  }
  // The resolver ignores one trailing dot of an absolute name.
  if (!h.empty() && h.back() == '.') h.pop_back();
  // A mapped name with '/', '@' or ':' would split differently in the second parse, so it is
  // refused as local.
  if (h.empty() || h.find('/') != std::string::npos || h.find('@') != std::string::npos ||
      h.find(':') != std::string::npos)
    return true;
  // Let libcurl's own IPv4 reading see the cleaned host (0x7f.1, 2130706433, 127.1).
  auto again = curl_host("http://" + h + "/");
  if (!again || again->empty()) return true;
  return is_local_host(*again);
}

bool is_local_address(std::string_view ip) {
  std::string s = strip_brackets(ip);
  // A zone suffix such as "%eth0" is dropped first, since inet_pton would reject it.
  if (auto pct = s.find('%'); pct != std::string::npos) s.resize(pct);
  s = ascii_lower(s);
  if (s.empty()) return true;
  if (auto v4 = parse_v4(s)) return v4_local(*v4);
  // Connected addresses judge IPv4-mapped forms with the full IPv4 list.
  if (auto v6 = parse_v6(s)) return v6_local(*v6, true);
  return true;
}

std::optional<std::string> web_fetch_redirect_policy(std::string_view target_url,
                                                     std::size_t urls_already_requested) {
  // Five URLs already requested stops any further redirect; otherwise only a local target stops
  // it, each with its own stop text.
  if (urls_already_requested >= 5) return std::string("重定向次数过多");
  if (is_local_url(target_url)) return std::string("重定向到了本机 / 内网地址");
  return std::nullopt;
}

}  // namespace pv

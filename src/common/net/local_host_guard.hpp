#pragma once
// Refuses requests aimed at the user's own machine or a private network.
// Pure functions: any thread may call them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

// Host rules of the guard on the host text as the URL parser serialises it.
bool is_local_host(std::string_view host);

// Parses `url` with libcurl's URL API the way libcurl will connect to it and judges its host
// (alternate IPv4 forms such as 0x7f.1, 2130706433, 127.1, a trailing dot, full-width digits
// are judged as the address they reach). True also for a URL that cannot be parsed or has no host.
bool is_local_url(std::string_view url);

// Judges an address actually connected to (CURLINFO_PRIMARY_IP text). An IPv4-mapped IPv6
// address is judged as the IPv4 address it reaches. Text that is not an address is local.
bool is_local_address(std::string_view ip);

// web-fetch redirect decision: nullopt = follow, else the stop text.
std::optional<std::string> web_fetch_redirect_policy(std::string_view target_url,
                                                     std::size_t urls_already_requested);

}  // namespace pv

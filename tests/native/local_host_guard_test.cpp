/*
 * Tests the guard that decides whether a host, URL or connected address points at this machine or
 * a private network, and the redirect rule built on it. The host checks cover localhost names,
 * IPv4 loopback, private, link-local, shared and unspecified ranges, and IPv6 loopback,
 * unique-local, link-local and IPv4-mapped forms. The URL checks show that other spellings of an
 * address are normalised before judging. In both checks, anything that cannot be read counts as
 * local.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/net/local_host_guard.hpp"

namespace pv {
namespace {

TEST(LocalHostGuard, HostTable) {
  const char* local[] = {"localhost", "LOCALHOST", "api.localhost", "127.0.0.1", "127.255.0.1",
                         "0.0.0.0", "0.1.2.3", "10.1.2.3", "100.64.0.1", "100.127.255.255",
                         "169.254.169.254", "172.16.0.1", "172.31.255.255", "192.168.0.1",
                         "255.255.255.255", "[::]", "[::1]", "[fc00::1]", "[fdff::1]", "[fe80::1]",
                         "[febf::1]", "[::ffff:127.0.0.1]", "[::ffff:10.0.0.1]", "[::ffff:0.0.0.0]",
                         "", "[]"};
  for (const char* h : local) EXPECT_TRUE(is_local_host(h)) << h;
  const char* public_hosts[] = {"localhost.example", "mylocalhost", "100.63.255.255",
                                "100.128.0.1", "172.15.0.1", "172.32.0.1", "192.169.0.1",
                                "224.0.0.1", "8.8.8.8", "[2001:db8::1]", "[fec0::1]", "[ff02::1]",
                                "[::2]", "[::ffff:100.64.0.1]", "[::ffff:255.255.255.255]",
                                "[::ffff:0.1.2.3]", "[::1.2.3.4]", "example.com"};
  for (const char* h : public_hosts) EXPECT_FALSE(is_local_host(h)) << h;
}

TEST(LocalHostGuard, UrlsAreJudgedByTheAddressTheyReach) {
  // Hex, single-integer, shortened, octal and zero-padded spellings of loopback, trailing dots,
  // fullwidth digits and letters, percent-encoded host characters, zone ids and userinfo must all
  // be seen through. A file URL, a bare host:port and unparsable text count as local.
  const char* local[] = {"http://0x7f.1/", "http://2130706433/", "http://127.1/",
                         "http://0177.0.0.1/", "http://127.0.0.1./x", "http://LOCALHOST./",
                         "http://１２７.０.０.１/", "http://ｌｏｃａｌｈｏｓｔ/",
                         "http://[::FFFF:7f00:1]/", "http://[fe80::1%25eth0]/", "https://a.localhost:8443/",
                         "http://user:pw@127.0.0.1/", "localhost:8080", "file:///etc/passwd",
                         "not a url at all", "http://", "http://%31%32%37.0.0.1/",
                         "http://localhost%2e/", "http://0x7f000001/", "http://0/", "http://ＬＯＣＡＬＨＯＳＴ./",
                         "http://127.000.000.001/"};
  for (const char* u : local) EXPECT_TRUE(is_local_url(u)) << u;
  // "127.0.0.1.example.com" is a name and not an address, and a non-ASCII domain stays public.
  const char* public_urls[] = {"https://example.com/a?b=c", "http://8.8.8.8/",
                               "http://example.com./", "http://[2001:db8::1]:80/",
                               "http://127.0.0.1.example.com/", "https://例子.测试/"};
  for (const char* u : public_urls) EXPECT_FALSE(is_local_url(u)) << u;
}

TEST(LocalHostGuard, ConnectedAddresses) {
  // For a connected peer, an empty or unparsable address counts as local, and a zone id suffix is
  // accepted.
  for (const char* ip : {"127.0.0.1", "10.0.0.5", "::1", "::ffff:127.0.0.1", "::ffff:100.64.0.1",
                         "fe80::1%eth0", "0.0.0.0", "", "garbage"})
    EXPECT_TRUE(is_local_address(ip)) << ip;
  for (const char* ip : {"93.184.216.34", "2606:2800:220:1::1", "::ffff:8.8.8.8"})
    EXPECT_FALSE(is_local_address(ip)) << ip;
}

TEST(LocalHostGuard, RedirectPolicy) {
  // Up to four redirects to a public URL give no refusal and the fifth is refused. A redirect to a
  // local target is refused from the first one, including a hex spelling.
  for (std::size_t requested = 1; requested <= 4; ++requested)
    EXPECT_EQ(web_fetch_redirect_policy("https://example.com/next", requested), std::nullopt);
  EXPECT_EQ(web_fetch_redirect_policy("https://example.com/next", 5), "重定向次数过多");
  EXPECT_EQ(web_fetch_redirect_policy("http://127.0.0.1:8080/", 1), "重定向到了本机 / 内网地址");
  EXPECT_EQ(web_fetch_redirect_policy("http://0x7f.1/", 1), "重定向到了本机 / 内网地址");
}

}  // namespace
}  // namespace pv

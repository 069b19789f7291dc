/*
 * Tests the image download command end to end against a local HTTP test server. Each test installs
 * download test hooks: a host:port:address entry that sends the test host name to loopback, a
 * judge of which connected addresses to refuse, and optionally a total time limit. The hooks are
 * global and are reset after each test. Every download writes into a "vault" folder under a
 * temporary directory. A failed or refused download must leave that folder uncreated, and refused
 * requests must never reach the server, which the tests check through the server's request log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/net/local_host_guard.hpp"
#include "support/folder_calls.hpp"
#include "support/http_test_server.hpp"
#include "support/temp_dir.hpp"
#include "vault/download.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::call_err;
using test::call_ok;
using test::HttpTestServer;
using test::TempDir;

// The largest body accepted. "/exact" sends this many bytes and succeeds, while "/declared-over"
// and "/body-over" are one byte over and fail with the 20 MB message.
constexpr std::size_t kCap = 20971520;

// Answers each request path on the test server; any path not listed falls through to a 500 whose
// body names the path.
std::string serve(const std::string& path) {
  using S = HttpTestServer;
  if (path == "/a.png") return S::response("200 OK", {"Content-Type: image/png"}, "PNGDATA");
  // The Content-Type is written in mixed case, so the test can see whether the reported type keeps
  // its case.
  if (path == "/upper.png") return S::response("200 OK", {"Content-Type: Image/PNG"}, "PNG");
  if (path == "/untyped.png") return S::response("200 OK", {}, "RAW");
  if (path == "/page") return S::response("200 OK", {"Content-Type: text/html; charset=utf-8"}, "<html>");
  if (path == "/missing") return S::response("404 Not Found", {"Content-Type: text/plain"}, "nope");
  if (path == "/odd") return S::response("599 Whatever", {}, "x");
  if (path == "/empty") return S::response("200 OK", {"Content-Type: image/png"}, "");
  if (path == "/exact") return S::response("200 OK", {"Content-Type: image/png"}, std::string(kCap, 'e'));
  // Built by hand so the declared Content-Length (kCap + 1) can differ from the two bytes actually
  // sent; the size is refused from the header alone.
  if (path == "/declared-over")
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: image/png\r\nContent-Length: 20971521\r\n\r\nxx";
  // Declares 100 bytes but sends five, so the connection closes before the body is complete.
  if (path == "/cut") return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: image/png\r\nContent-Length: 100\r\n\r\nshort";
  // Sends half of a four-byte body, pauses for the server's pause marker, then sends the rest;
  // used with a short total time limit.
  if (path == "/slow")
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: image/png\r\nContent-Length: 4\r\n\r\nab" +
           std::string(HttpTestServer::kPause) + "cd";
  // The final false passed to response is used only here, for the one body that is over the cap by
  // its actual length.
  if (path == "/body-over") return S::response("200 OK", {"Content-Type: image/png"}, std::string(kCap + 1, 'o'), false);
  // "/chain/N" redirects to "/chain/N-1" until N is 0. For example, "/chain/3" takes three
  // redirects and then returns the six-byte GIF body.
  if (path.rfind("/chain/", 0) == 0) {
    int n = std::stoi(path.substr(7));
    if (n == 0) return S::response("200 OK", {"Content-Type: image/gif"}, "GIF89a");
    return S::response("302 Found", {"Location: /chain/" + std::to_string(n - 1)}, "moved");
  }
  // Both redirect targets are local addresses; only the first request may reach the server.
  if (path == "/to-private") return S::response("301 Moved Permanently", {"Location: http://10.0.0.1/a.png"}, "");
  if (path == "/to-loopback") return S::response("307 Temporary Redirect", {"Location: http://0x7f.1/a.png"}, "");
  return S::response("500 Internal Server Error", {}, "unexpected " + path);
}

// Fixture holding a temporary directory and a server that answers through serve. The server port
// is known only after construction, so the hooks are built in SetUp.
class VaultDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test host name reaches the loopback server, and that one address is let through.
    set_image_download_test_hooks(ImageDownloadTestHooks{
        {"img.test:" + std::to_string(server.port()) + ":127.0.0.1"},
        [](std::string_view ip) { return ip != "127.0.0.1" && is_local_address(ip); }});
  }
  // Clearing the hooks restores the default resolution and address judgement for later tests.
  void TearDown() override { set_image_download_test_hooks(std::nullopt); }

  // URLs always use the test host name, which resolves only through the hook entry.
  std::string url(const std::string& path) const { return "http://img.test:" + std::to_string(server.port()) + path; }
  Json args(const std::string& rel, const std::string& u) const {
    // The "vault" subfolder does not exist beforehand, so its absence after a call proves nothing
    // was written.
    return Json{{"path", (t / "vault").string()}, {"relPath", rel}, {"url", u}};
  }

  TempDir t;
  HttpTestServer server{serve};
};

TEST_F(VaultDownload, ImagesAreWrittenIntoTheFolder) {
  // The backslash in the relative path comes back as a forward slash, and "bytes" counts the seven
  // body bytes.
  Json r = call_ok("vault_download_image", args("附件\\a.png", url("/a.png")));
  EXPECT_EQ(to_json_text(r), R"({"relPath":"附件/a.png","bytes":7,"contentType":"image/png"})");
  EXPECT_EQ(test::read_file(t / "vault/附件/a.png"), "PNGDATA");
  ASSERT_EQ(server.requests().size(), 1u);
  // The outgoing request carries a fixed User-Agent line and a plain GET request line, checked
  // against the first logged request.
  EXPECT_NE(server.requests()[0].find("User-Agent: Plumvale/0.20 (+image-import)\r\n"), std::string::npos);
  EXPECT_EQ(server.requests()[0].rfind("GET /a.png HTTP/1.1\r\n", 0), 0u);

  // An existing file is replaced; the type's letter case is kept; no type passes as "".
  EXPECT_EQ(call_ok("vault_download_image", args("附件/a.PNG", url("/upper.png")))["contentType"], "Image/PNG");
  // The file written above is overwritten with the untyped body, which the next line reads back.
  EXPECT_EQ(call_ok("vault_download_image", args("附件/a.png", url("/untyped.png")))["contentType"], "");
  EXPECT_EQ(test::read_file(t / "vault/附件/a.png"), "RAW");
  // A body of exactly kCap bytes is accepted, and the file on disk has that size.
  EXPECT_EQ(call_ok("vault_download_image", args("big.webp", url("/exact")))["bytes"], kCap);
  EXPECT_EQ(fs::file_size(t / "vault/big.webp"), kCap);
  // Three redirects are followed to reach the GIF body.
  EXPECT_EQ(call_ok("vault_download_image", args("c.gif", url("/chain/3")))["bytes"], 6);
}

TEST_F(VaultDownload, BadResponsesWriteNothing) {
  struct Case {
    const char* path;
    std::string message;
  } cases[] = {
      {"/page", "返回的不是图片：text/html; charset=utf-8"},
      {"/missing", "下载失败：HTTP 404 Not Found"},
      {"/odd", "下载失败：HTTP 599 <unknown status code>"},
      {"/empty", "下载到的文件是空的"},
      {"/declared-over", "图片超过 20 MB"},
      {"/body-over", "图片超过 20 MB"},
  };
  // Each bad response gives its own message: not an image, a non-2xx status shown with its reason
  // text, an empty body, and the size limit by header or by actual length.
  for (const auto& c : cases) EXPECT_EQ(call_err("vault_download_image", args("x.png", url(c.path))), c.message) << c.path;
  std::string cut = call_err("vault_download_image", args("x.png", url("/cut")));
  // A short body is reported as an interrupted download, and only the message prefix is fixed.
  EXPECT_EQ(cut.rfind("下载中断：", 0), 0u) << cut;
  // Three redirects are followed, a fourth is refused; private targets are never requested.
  struct Redirect {
    const char* path;
    std::size_t requests;
  } redirects[] = {{"/chain/4", 4}, {"/to-private", 1}, {"/to-loopback", 1}};
  for (const auto& r : redirects) {
    // Counts are measured as differences because the server log keeps every request made during
    // the test.
    const std::size_t before = server.requests().size();
    std::string m = call_err("vault_download_image", args("x.png", url(r.path)));
    EXPECT_EQ(m.rfind("下载失败：", 0), 0u) << r.path << ": " << m;
    EXPECT_EQ(server.requests().size() - before, r.requests) << r.path;
  }
  // None of the failures above creates the vault folder.
  EXPECT_FALSE(fs::exists(t / "vault"));
}

// URL syntax, scheme, file extension and relative path are each refused before anything is sent,
// and so are hosts that name local or private addresses.
TEST_F(VaultDownload, RequestChecksComeBeforeAnyRequest) {
  struct Case {
    std::string url, rel, message;
  } cases[] = {
      {"not a url", "a.png", "图片地址不是合法 URL"},
      {"ftp://example.com/a.png", "a.png", "只允许 http(s) 图片地址"},
      {url("/a.png"), "a.svg", "图片扩展名只支持 png / jpg / jpeg / webp / gif / avif"},
      {url("/a.png"), "附件/a", "图片扩展名只支持 png / jpg / jpeg / webp / gif / avif"},
      {url("/a.png"), "附件/.png", "图片扩展名只支持 png / jpg / jpeg / webp / gif / avif"},
      {url("/a.png"), "../a.png", "非法相对路径（含 .. 或根组件）: ../a.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(call_err("vault_download_image", args(c.rel, c.url)), c.message) << c.url;
  const std::string port = std::to_string(server.port());
  // Literal loopback, private and link-local hosts in several spellings, including shortened,
  // hexadecimal, single-integer, trailing-dot, IPv6 and full-width digit forms. All of them are
  // refused without any lookup through the hook entry.
  for (const std::string host : {"localhost", "x.localhost", "127.0.0.1", "127.1", "0x7f.1", "2130706433",
                                 "127.0.0.1.", "[::1]", "[::ffff:127.0.0.1]", "10.1.2.3", "192.168.1.2",
                                 "169.254.1.1", "１２７.0.0.1"}) {
    EXPECT_EQ(call_err("vault_download_image", args("a.png", "http://" + host + ":" + port + "/a.png")),
              "不允许下载本机 / 内网地址")
        << host;
  }
  // The empty request log proves every refusal above happened before a connection was made.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(VaultDownload, TheTotalTimeLimitInterruptsASlowBody) {
  // Same hooks as SetUp, plus a total time limit of 300. The test expects the pause in the "/slow"
  // body to go past it.
  set_image_download_test_hooks(ImageDownloadTestHooks{
      {"img.test:" + std::to_string(server.port()) + ":127.0.0.1"},
      [](std::string_view ip) { return ip != "127.0.0.1" && is_local_address(ip); },
      300});
  std::string m = call_err("vault_download_image", args("x.png", url("/slow")));
  // A time-out counts as an interrupted download and leaves no vault folder.
  EXPECT_EQ(m.rfind("下载中断：", 0), 0u) << m;
  EXPECT_FALSE(fs::exists(t / "vault"));
}

// The host name itself looks ordinary; the address is refused only after resolution, when the
// connected address is judged.
TEST_F(VaultDownload, ANameThatReachesALoopbackAddressIsRefused) {
  // Default judgement of the connected address: the name resolves to 127.0.0.1.
  set_image_download_test_hooks(
      ImageDownloadTestHooks{{"evil.test:" + std::to_string(server.port()) + ":127.0.0.1"}, nullptr});
  std::string m = call_err("vault_download_image",
                           args("a.png", "http://evil.test:" + std::to_string(server.port()) + "/a.png"));
  EXPECT_EQ(m.rfind("下载失败：", 0), 0u) << m;
  // The failure message names the refused address.
  EXPECT_NE(m.find("127.0.0.1"), std::string::npos) << m;
  // The refusal happens after connecting but before any request is sent, so the server logs
  // nothing.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fs::exists(t / "vault"));
}

// Checks the pure helpers directly, without the server.
TEST(VaultDownloadRules, RedirectPolicyAndExtensions) {
  std::vector<std::string> requested{"https://a.example/1"};
  // While fewer than four URLs have been requested, a public redirect target is allowed (nullopt).
  // The fifth check, with four URLs requested, is refused as too many redirects.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(image_download_redirect_policy(requested, "https://b.example/x"), std::nullopt);
    requested.push_back("https://b.example/x");
  }
  EXPECT_EQ(image_download_redirect_policy(requested, "https://b.example/x"), "重定向次数过多");
  // A private redirect target is refused even on the first redirect.
  EXPECT_EQ(image_download_redirect_policy({"https://a.example/1"}, "http://10.0.0.1/"), "重定向到了内网地址");
  auto upper = check_image_url("HTTPS://Example.com/a.png");
  ASSERT_TRUE(upper.ok()) << upper.error();
  EXPECT_EQ(upper.value().rfind("https://", 0), 0u);
  // The extension check ignores letter case and any directory part separated by either slash, and
  // a leading dot is allowed when a real extension follows.
  for (const char* ok : {"a.png", "a.PNG", "x/a.jpeg", "x\\a.Jpg", "a.gif", "a.webp", "a.avif", ".a.png"})
    EXPECT_TRUE(is_image_ext(ok)) << ok;
  // Refused: a wrong type, no extension, a name that is only an extension, a trailing dot, an
  // extension on a directory part, and a second extension after the image one.
  for (const char* bad : {"a.svg", "a", ".png", "a.", "a.png/b", "a.png.txt"}) EXPECT_FALSE(is_image_ext(bad)) << bad;
}

}  // namespace
}  // namespace pv

/*
 * Tests which web links may be opened outside the app and how the open_external command handles
 * them. For each fixture test a recording launcher replaces the system one. This lets a test see
 * what URL the command hands on, that refused URLs never reach the launcher, and that a launcher
 * failure's text comes back in the answer. A separate check covers which clicked-link schemes are
 * treated as system links.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lib/links.hpp"
#include "support/commands.hpp"

namespace pv {
namespace {

// Records every URL it is asked to launch, even while broken. When broken, every launch fails with
// a fixed system-style message.
class RecordingLauncher final : public LinkLauncher {
 public:
  Status launch(const std::string& url) override {
    urls.push_back(url);
    if (broken) return fail("Operation not supported");
    return ok_status();
  }
  std::vector<std::string> urls;
  bool broken = false;
};

class Links : public ::testing::Test {
 protected:
  // Installed here and cleared in the destructor, so one test's launcher does not carry into the
  // next.
  Links() { set_link_launcher(launcher); }
  ~Links() override { set_link_launcher(nullptr); }
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
};

TEST(LinksValidator, AcceptsAndRefusesAsSpecified) {
  const char* accepted[] = {
      "https://example.com", "HTTPS://Ex.com/A", "http://example.com/a?b=1;c=2", "hTtP://x",
      "https://例子.测试/路径?q=%20#frag", "https://x/~a_b-c.d!$()*+,=:@", "https://"};
  for (const char* url : accepted) EXPECT_TRUE(is_openable_web_link(url)) << url;

  // Refused are other schemes, a missing slash, a leading space, and spaces, tabs and many Unicode
  // space, separator and control characters. Also refused are an embedded NUL (the explicit length
  // 11 keeps the \0), '&' in a query, quotes, angle brackets, backslash, caret, backtick, bar and
  // a lone 0xff byte.
  const std::string refused[] = {
      "", "ftp://example.com", "mailto:a@b.c", "FILE:///etc/passwd", "javascript:alert(1)", "http:/x",
      " https://x", "https://x/a b", "https://x/a\tb", "https://x/\u00a0", "https://x/\u3000", "https://x/\u2009",
      "https://x/\u2028", "https://x/\u205f", "https://x/\u1680", "https://x/\u202f", "https://x/\x7f",
      "https://x/\u0085", "https://x/\u009f", std::string("https://x/\0", 11), "https://x/?a=1&b=2",
      "https://x/\"", "https://x/'", "https://x/<", "https://x/>", "https://x/\\", "https://x/^", "https://x/`",
      "https://x/|", "https://x/\xff"};
  for (const auto& url : refused) EXPECT_FALSE(is_openable_web_link(url)) << url;
}

TEST_F(Links, OpenExternalHandsTheUrlOnUnchanged) {
  // Upper-case scheme and host and ';' in the query must reach the launcher byte for byte; success
  // answers JSON null.
  auto a = test::run_command("open_external", {{"url", "HTTPS://Ex.com/A?x=1;y=2"}});
  EXPECT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, "null");
  EXPECT_EQ(launcher->urls, std::vector<std::string>{"HTTPS://Ex.com/A?x=1;y=2"});
}

TEST_F(Links, RefusalsLaunchNothingAndFailuresCarryTheSystemText) {
  // Every URL the validator refuses gets the same fixed message, and the launcher list stays
  // empty, so validation comes before launching.
  for (const char* url : {"ftp://x", "", "https://x/a b", "https://x/?a&b"}) {
    auto a = test::run_command("open_external", {{"url", url}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.json, "只允许打开 http/https 链接") << url;
  }
  EXPECT_TRUE(launcher->urls.empty());

  // With the launcher failing, the answer is a fixed prefix followed by the launcher's own error
  // text.
  launcher->broken = true;
  auto a = test::run_command("open_external", {{"url", "https://example.com"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, "打开链接失败：Operation not supported");

  // Without a url argument, the error names the missing key in backticks.
  auto missing = test::run_command("open_external", Json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.json.find("`url`"), std::string::npos);
}

TEST(LinksSystem, ClickedLinkSchemes) {
  // Web, mailto and tel links count as system links; file, javascript, ftp and the custom schemes
  // do not.
  for (const char* url : {"http://x", "HTTPS://x", "mailto:a@b", "tel:+123"}) EXPECT_TRUE(is_system_link(url)) << url;
  for (const char* url : {"file:///x", "plumvale://localhost/", "javascript:x", "ftp://x", "pvfile://localhost/a"})
    EXPECT_FALSE(is_system_link(url)) << url;
}

}  // namespace
}  // namespace pv

// http_get, the web-fetch tool and the client's other commands, against a
// fake server on loopback and real folders and databases.
#include <gtest/gtest.h>

#include "agent/tools/tools.hpp"
#include "support/agent_net_fixture.hpp"

namespace pv {
namespace {

using test::AgentNetTest;
using test::HttpConn;
using test::HttpRequest;

class AgentClientHttp : public AgentNetTest {
 protected:
  // Expects the call to succeed and answers its text parsed as JSON.
  Json get_ok(const std::string& url, Json headers = Json::object()) {
    CallAnswer a = call("http_get", {{"url", url}, {"headers", headers}});
    EXPECT_TRUE(a.ok) << a.json;
    return Json::parse(a.json);
  }
};

// Any status, 404 included, is an ordinary answer with a status and a body. Bytes that are not
// valid UTF-8 come back replaced by U+FFFD.
TEST_F(AgentClientHttp, AnyStatusIsAnAnswer) {
  server.on("/models", [](const HttpRequest&, HttpConn& c) {
    c.respond(200, R"({"data":[{"id":"a"},{"id":""},{"id":3},{"id":"models/gemini-x"}]})");
  });
  server.on("/missing", [](const HttpRequest&, HttpConn& c) { c.respond(404, "not here \xFF"); });
  server.on("/slow-body", [](const HttpRequest&, HttpConn& c) {
    c.head(200, "Content-Length: 100\r\n");
    c.send("partial");
    c.pause(3000);
  });
  CallAnswer a = call("http_get", {{"url", base() + "/models"}, {"headers", Json::object()}});
  ASSERT_TRUE(a.ok);
  // The body is returned as raw text, not parsed, and the keys come out as status then body.
  EXPECT_EQ(a.json, R"({"status":200,"body":"{\"data\":[{\"id\":\"a\"},{\"id\":\"\"},{\"id\":3},{\"id\":\"models/gemini-x\"}]}"})");
  EXPECT_EQ(get_ok(base() + "/missing"), Json::parse(R"({"status":404,"body":"not here \uFFFD"})"));
  // Content-Length promises 100 bytes but only seven arrive before the stall. The answer is still
  // ok, with status 200 and an empty body.
  EXPECT_EQ(get_ok(base() + "/slow-body"), Json::parse(R"({"status":200,"body":""})"));
  // Local addresses are fetched like any other.
  EXPECT_EQ(get_ok("http://127.0.0.1:" + std::to_string(server.port()) + "/missing")["status"], 404);
}

TEST_F(AgentClientHttp, HeadersAndKey) {
  server.on("/h", [](const HttpRequest&, HttpConn& c) { c.respond(200, "ok"); });
  get_ok(base() + "/h", {{"x-goog-api-key", "k"}, {"Authorization", "Bearer caller"}});
  set_key("");
  get_ok(base() + "/h");
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "GET");
  // GET sends Host, User-Agent and the stored key as Authorization ahead of the caller's headers.
  // The caller's own Authorization is dropped in favour of the key.
  EXPECT_EQ(reqs[0].header_names(), (std::vector<std::string>{"Host", "User-Agent", "Authorization", "x-goog-api-key"}));
  EXPECT_EQ(reqs[0].header("Authorization"), "Bearer sk-test");
  EXPECT_EQ(reqs[0].header("User-Agent"), "Plumvale/0.1.0 (Linux; WebKitGTK)");
  // With an empty key, no Authorization is sent.
  EXPECT_EQ(reqs[1].header_names(), (std::vector<std::string>{"Host", "User-Agent"}));
}

TEST_F(AgentClientHttp, UnusableRequestsFail) {
  test::write_file(dir / "secret.txt", "secret");
  // A file URL, a non-URL and an ftp URL all fail at the connection stage, and the answer never
  // shows the file's contents.
  for (std::string url : {"file://" + (dir / "secret.txt").string(), std::string("not a url"),
                          std::string("ftp://provider.test/")}) {
    CallAnswer a = call("http_get", {{"url", url}, {"headers", Json::object()}});
    EXPECT_FALSE(a.ok) << url;
    EXPECT_EQ(a.json.rfind("连接失败：", 0), 0u) << a.json;
    EXPECT_EQ(a.json.find("secret"), std::string::npos);
  }
  CallAnswer bad = call("http_get", {{"url", base() + "/h"}, {"headers", {{"X", "a\r\nInjected: 1"}}}});
  EXPECT_EQ(bad.json, "连接失败：invalid HTTP header value");
  // A CR LF in a header value is refused before any connection is made.
  EXPECT_EQ(server.request_count(), 0u);
  // A stalled server before the headers ends at the time limit.
  server.on("/stall", [](const HttpRequest&, HttpConn& c) { c.pause(3000); });
  CallAnswer stalled = call("http_get", {{"url", base() + "/stall"}, {"headers", Json::object()}});
  EXPECT_FALSE(stalled.ok);
  EXPECT_EQ(stalled.json.rfind("连接失败：", 0), 0u) << stalled.json;
  // Arguments are checked before any work.
  CallAnswer refused = call("http_get", {{"url", base()}, {"headers", {{"X", 1}}}});
  EXPECT_FALSE(refused.ok);
  // The refusal names the offending argument.
  EXPECT_NE(refused.json.find("headers"), std::string::npos) << refused.json;
}

class AgentToolsFetch : public AgentNetTest {
 protected:
  // Calls the tool directly, not through the command table.
  Json fetch(const std::string& url) { return tools::run_tool("fetch_url", {{"url", url}}, ""); }
};

TEST_F(AgentToolsFetch, PagesBecomeText) {
  server.on("/page", [](const HttpRequest& r, HttpConn& c) {
    EXPECT_EQ(r.header("User-Agent"), "Plumvale/0.1.0 (Linux; WebKitGTK)");
    c.respond(404, "<!DOCTYPE html><html><head><style>p{}</style><script>var x=1<2;</script></head>"
                   "<body><p>Hello</p><p>World</p>\n\n\n\n<p>a&lt;b</p></body></html>");
  });
  server.on("/plain", [](const HttpRequest&, HttpConn& c) { c.respond(200, "a doctype <b>kept</b>"); });
  server.on("/long", [](const HttpRequest&, HttpConn& c) { c.respond(200, std::string(100000, 'z')); });
  // Spaces around the URL are trimmed, and a 404 is not a tool error. The content is the request
  // line, the status, a blank line and then the page text.
  Json r = fetch(" " + base() + "/page ");
  ASSERT_FALSE(r["isError"].get<bool>()) << r;
  EXPECT_EQ(r["content"], "GET " + base() + "/page\n状态码：404\n\nHello World\n\na&lt;b");
  EXPECT_EQ(r["data"], Json({{"status", 404}, {"url", base() + "/page"}}));
  // A body not taken for HTML keeps its tags.
  EXPECT_EQ(fetch(base() + "/plain")["content"], "GET " + base() + "/plain\n状态码：200\n\na doctype <b>kept</b>");
  // Text longer than 30000 characters is cut to 30000 and followed by a note giving the full
  // length.
  std::string long_text = fetch(base() + "/long")["content"];
  EXPECT_EQ(long_text, "GET " + base() + "/long\n状态码：200\n\n" + std::string(30000, 'z') +
                           "\n\n… 输出已截断（原文 100000 字符，仅保留前 30000）");
}

TEST_F(AgentToolsFetch, HtmlToTextRules) {
  EXPECT_EQ(tools::html_to_text("<p>Hello</p><p>World</p>"), "Hello World");
  // Runs of blank lines shrink to a single blank line.
  EXPECT_EQ(tools::html_to_text("<p>a</p>\n\n\n\n<p>b</p>"), "a\n\nb");
  // An unclosed script drops everything after it.
  EXPECT_EQ(tools::html_to_text("x<script>dropped"), "x");
  // Tag names match in any letter case. An opening tag that only starts with style, here <styles>,
  // still drops the text up to </style>.
  EXPECT_EQ(tools::html_to_text("x<SCRIPT>1</script>y<styles>2</style>z"), "xyz");
  // A newline inside a tag keeps the tag from being removed whole: the text after the newline is
  // left in.
  EXPECT_EQ(tools::html_to_text("<a\nhref=\"u\">t</a>"), "href=\"u\" t");
  // Entities are not decoded.
  EXPECT_EQ(tools::html_to_text("<HTML>&amp; é</HTML>"), "&amp; é");
}

TEST_F(AgentToolsFetch, RedirectsSchemesAndLocalHosts) {
  for (int i = 1; i <= 5; ++i) {
    server.on("/hop" + std::to_string(i) + "/", [i](const HttpRequest&, HttpConn& c) {
      c.respond(302, "", "Location: /hop" + std::to_string(i + 1) + "/\r\n");
    });
  }
  // Registering the same path again replaces its handler, so hop5 now ends the chain with a 200
  // after four redirects.
  server.on("/hop5/", [](const HttpRequest&, HttpConn& c) { c.respond(200, "end of chain"); });
  server.on("/hop6/", [](const HttpRequest&, HttpConn& c) { c.respond(200, "too far"); });
  // Four redirects are followed.
  Json ok = fetch(base() + "/hop1/");
  EXPECT_EQ(ok["content"], "GET " + base() + "/hop5/\n状态码：200\n\nend of chain");
  // The fifth is refused.
  server.on("/hop5/", [](const HttpRequest&, HttpConn& c) { c.respond(302, "", "Location: /hop6/\r\n"); });
  // The error names the URL whose redirect was refused.
  EXPECT_EQ(fetch(base() + "/hop1/")["content"], "请求失败：error following redirect for url (" + base() + "/hop5/)");
  server.on("/to-local", [&](const HttpRequest&, HttpConn& c) {
    c.respond(301, "", "Location: http://127.0.0.1:" + std::to_string(server.port()) + "/hop6/\r\n");
  });
  const std::size_t before = server.request_count();
  EXPECT_EQ(fetch(base() + "/to-local")["content"], "请求失败：error following redirect for url (" + base() + "/to-local)");
  // Only /to-local was requested; the local target was never asked.
  EXPECT_EQ(server.request_count(), before + 1);
  EXPECT_EQ(fetch("ftp://provider.test/x")["content"], "只支持 http / https 地址");
  // Unlike http_get, the tool refuses local hosts directly.
  EXPECT_EQ(fetch("http://localhost:" + std::to_string(server.port()) + "/")["content"], "不允许访问本机 / 内网地址");
  EXPECT_EQ(fetch("http://[::1]/")["content"], "不允许访问本机 / 内网地址");
  EXPECT_EQ(fetch("no url")["content"], "URL 不是合法地址");
  EXPECT_EQ(fetch("http://unreachable.test:1/")["content"], "请求失败：error sending request for url (http://unreachable.test:1/)");
  // A missing argument is reported in the content.
  EXPECT_EQ(tools::run_tool("fetch_url", Json::object(), "")["content"], "缺少参数 `url`");
}

class AgentClientCommands : public AgentNetTest {};

TEST_F(AgentClientCommands, AuditRowsAreStored) {
  for (bool ok : {true, false}) {
    // The conversation id need not exist.
    CallAnswer a = call("audit_tool_call", {{"conversationId", "no-such-conversation"}, {"tool", "read_file"},
                                            {"args", R"({"path":"a"})"}, {"ok", ok}, {"durationMs", 12}});
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, "null");
  }
  // The database lock is held while the statement is prepared and stepped.
  auto g = state.db->lock();
  // Ordering by ok descending puts the successful row first, which the ok check below relies on.
  auto st = state.db->prepare("SELECT id, conversation_id, tool, args, ok, duration_ms, created_at FROM tool_audit ORDER BY ok DESC");
  ASSERT_TRUE(st.ok());
  std::vector<std::string> ids;
  int rows = 0;
  while (st.value().step().value()) {
    auto& s = st.value();
    ids.push_back(s.text(0));
    EXPECT_EQ(s.text(1), "no-such-conversation");
    EXPECT_EQ(s.text(2), "read_file");
    EXPECT_EQ(s.text(3), R"({"path":"a"})");
    EXPECT_EQ(s.integer(4), rows == 0 ? 1 : 0);
    EXPECT_EQ(s.integer(5), 12);
    EXPECT_GT(s.integer(6), 0);
    ++rows;
  }
  EXPECT_EQ(rows, 2);
  // Each row gets its own id.
  EXPECT_NE(ids[0], ids[1]);
  // A fractional durationMs is refused.
  EXPECT_FALSE(call("audit_tool_call", {{"conversationId", "c"}, {"tool", "t"}, {"args", "a"}, {"ok", true}, {"durationMs", 1.5}}).ok);
}

TEST_F(AgentClientCommands, ToolsFilesAndWorkspaceThroughTheTable) {
  test::write_file(dir / "ws/a.txt", "hello\n");
  Json r = Json::parse(call("run_tool", {{"name", "read_file"}, {"args", {{"path", "a.txt"}}}, {"workspace", (dir / "ws").string()}}).json);
  // read_file prefixes each line with its number and a bar.
  EXPECT_EQ(r["content"], "    1| hello\n");
  std::vector<std::string> keys;
  for (auto& [k, v] : r.items()) keys.push_back(k);
  // The tool result's keys come in this order.
  EXPECT_EQ(keys, (std::vector<std::string>{"content", "isError", "data", "durationMs"}));
  // An unknown tool gives a result with isError set to true.
  EXPECT_EQ(Json::parse(call("run_tool", {{"name", "x"}, {"args", nullptr}, {"workspace", ""}}).json)["isError"], true);
  Json info = Json::parse(call("workspace_info", {{"workspace", (dir / "ws").string()}}).json);
  EXPECT_EQ(info["fileCount"], 1);
  // Without a workspace, the answer is this message text.
  EXPECT_EQ(call("workspace_info", {{"workspace", ""}}).json, "当前会话没有配置工作区（在设置里选一个目录后再使用 Agent）");
  // write_text_file creates the missing folder n on the way.
  EXPECT_EQ(call("write_text_file", {{"path", "n/b.md"}, {"content", "x"}, {"root", (dir / "ws").string()}}).json, "null");
  EXPECT_EQ(test::read_file(dir / "ws/n/b.md"), "x");
  Json text = Json::parse(call("read_text_file", {{"path", (dir / "ws/a.txt").string()}}).json);
  EXPECT_EQ(text["text"], "hello\n");
  Json image = Json::parse(call("read_image_file", {{"path", (dir / "ws/a.txt").string()}}).json);
  // The file's bytes come back base64-encoded in a JPEG data URL, whatever their content.
  EXPECT_EQ(image["dataUrl"], "data:image/jpeg;base64,aGVsbG8K");
  // A missing file answers the read failure with the system's error text.
  EXPECT_EQ(call("read_image_file", {{"path", (dir / "none.png").string()}}).json, "无法读取：No such file or directory");
}

}  // namespace
}  // namespace pv

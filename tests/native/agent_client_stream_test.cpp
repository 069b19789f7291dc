// The chat stream relay against a fake OpenAI-compatible provider on loopback.
#include <gtest/gtest.h>

#include <atomic>

#include "agent/net/chat_stream.hpp"
#include "support/agent_net_fixture.hpp"

namespace pv {
namespace {

using test::AgentNetTest;
using test::HttpConn;
using test::HttpRequest;

// These build the event records the relay emits. message() gives an error record with only a
// message, with no status or body.
Json line(const std::string& id, const std::string& text) { return net::stream_line_event(id, text); }
Json done(const std::string& id) { return net::stream_done_event(id); }
Json message(const std::string& id, const std::string& m) { return net::stream_error_event(id, {}, {}, m); }

// Sends each piece as its own chunk with a short gap, so they arrive apart.
void drip_pieces(HttpConn& c, const std::vector<std::string>& pieces, int gap_ms = 15) {
  // Stops at the first failed chunk or pause, which is how the handler notices the client has
  // gone. The chunked body is ended only when every piece was sent.
  if (!c.head_chunked(200)) return;
  for (auto& p : pieces)
    if (!c.chunk(p) || !c.pause(gap_ms)) return;
  c.end_chunks();
}

class AgentClientStream : public AgentNetTest {};

TEST_F(AgentClientStream, EventRecordsHaveTheirKeysInOrder) {
  // Whole serialized texts are compared, so key order counts and unset fields must be absent
  // rather than null.
  EXPECT_EQ(to_json_text(line("s", "x")), R"({"streamId":"s","kind":"line","line":"x"})");
  EXPECT_EQ(to_json_text(done("s")), R"({"streamId":"s","kind":"done"})");
  EXPECT_EQ(to_json_text(net::stream_error_event("s", 401u, std::string("b"), {})),
            R"({"streamId":"s","kind":"error","status":401,"body":"b"})");
  EXPECT_EQ(to_json_text(message("s", "m")), R"({"streamId":"s","kind":"error","message":"m"})");
}

TEST_F(AgentClientStream, NormalStreamEndsAtTheCancelAfterDone) {
  std::atomic<bool> disconnected{false};
  server.on("/text/chat/completions", [&](const HttpRequest&, HttpConn& c) {
    c.head_chunked(200);
    // Each record ends in a blank line, so the relay must pass on an empty line after every one,
    // as `want` shows. Comment and event lines are relayed unchanged.
    for (std::string e : {": ping\n\n", "event: message\n\n", "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"想\"}}]}\n\n",
                          "data: {\"choices\":[{\"delta\":{\"content\":\"你好\"}}]}\n\n",
                          "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":3}}\n\n", "data: [DONE]\n\n"}) {
      c.chunk(e);
      c.pause(15);
    }
    // It keeps sending after [DONE]; none of it may be relayed.
    for (int i = 0; i < 100; ++i)
      if (!c.chunk("data: late\n\n") || !c.pause(10)) {
        // A failed write or pause means the client closed the connection.
        disconnected = true;
        return;
      }
  });
  // The page cancels the stream itself when it meets [DONE].
  sink.on_event([&](const Json& e) {
    if (e.value("line", "") == "data: [DONE]") state.streams->cancel(e["streamId"]);
  });
  auto events = stream("s1", base() + "/text/chat/completions");
  std::vector<Json> want = {line("s1", ": ping"), line("s1", ""), line("s1", "event: message"), line("s1", ""),
                            line("s1", "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"想\"}}]}"), line("s1", ""),
                            line("s1", "data: {\"choices\":[{\"delta\":{\"content\":\"你好\"}}]}"), line("s1", ""),
                            line("s1", "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":3}}"), line("s1", ""),
                            line("s1", "data: [DONE]"), line("s1", ""), done("s1")};
  EXPECT_EQ(test::texts(events), test::texts(want));
  for (auto& n : sink.names()) EXPECT_EQ(n, "chat://stream");
  // The stream is no longer registered once it has been cancelled.
  EXPECT_FALSE(state.streams->contains("s1"));
  // Waits up to about two seconds for the server handler to see the dropped connection.
  for (int i = 0; i < 200 && !disconnected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(disconnected) << "the server should notice the early disconnect";
}

TEST_F(AgentClientStream, LinesSplitAcrossChunksCrLfAndInvalidBytes) {
  server.on("/split", [](const HttpRequest&, HttpConn& c) {
    // These pieces split a CRLF across chunks and split a multi-byte character across chunks. They
    // also carry an invalid byte and a lone CR before a CRLF, and the body ends without a newline.
    drip_pieces(c, {"data: a\r", "\n\r\ndata: b", "\xE4", "\xB8\xAD\n", "x\xFFy\r\r\n", "last\r\r"});
  });
  auto events = stream("s", base() + "/split");
  // Only the line-ending CR LF is removed, so a CR before it stays in the line. The invalid byte
  // comes out replaced, and the unterminated tail is still emitted without its trailing CRs.
  std::vector<Json> want = {line("s", "data: a"), line("s", ""), line("s", "data: b中"), line("s", "x\xEF\xBF\xBDy\r"),
                            line("s", "last"), done("s")};
  EXPECT_EQ(test::texts(events), test::texts(want));
  server.on("/final-lf", [](const HttpRequest&, HttpConn& c) { drip_pieces(c, {"data: x\n"}); });
  // A body ending in a newline gives no extra empty line before done.
  EXPECT_EQ(test::texts(stream("f", base() + "/final-lf")), test::texts({line("f", "data: x"), done("f")}));
}

TEST_F(AgentClientStream, ErrorStatusesEmptyBodiesAndStreamedErrors) {
  server.on("/401", [](const HttpRequest&, HttpConn& c) {
    c.respond(401, R"({"error":{"message":"Invalid API key"}})", "Content-Type: application/json\r\n");
  });
  server.on("/429", [](const HttpRequest&, HttpConn& c) { c.respond(429, ""); });
  server.on("/500", [](const HttpRequest&, HttpConn& c) { c.respond(500, std::string(500, 'e')); });
  server.on("/empty", [](const HttpRequest&, HttpConn& c) { c.respond(200, ""); });
  server.on("/stream-error", [](const HttpRequest&, HttpConn& c) {
    drip_pieces(c, {"data: {\"error\":{\"message\":\"quota\"}}\n\n"});
  });
  // A non-2xx status gives one error record with the status and the body text, then done; a 200
  // with an empty body gives done alone.
  EXPECT_EQ(test::texts(stream("a", base() + "/401")),
            test::texts({net::stream_error_event("a", 401u, std::string(R"({"error":{"message":"Invalid API key"}})"), {}),
                         done("a")}));
  // An empty error body is still sent, as an empty string.
  EXPECT_EQ(test::texts(stream("b", base() + "/429")),
            test::texts({net::stream_error_event("b", 429u, std::string(), {}), done("b")}));
  EXPECT_EQ(test::texts(stream("c", base() + "/500")),
            test::texts({net::stream_error_event("c", 500u, std::string(500, 'e'), {}), done("c")}));
  EXPECT_EQ(test::texts(stream("d", base() + "/empty")), test::texts({done("d")}));
  // An error body is kept up to 1 MiB; the rest is not held in memory.
  server.on("/huge-error", [](const HttpRequest&, HttpConn& c) { c.respond(502, std::string((1 << 20) + 5000, 'h')); });
  auto huge = stream("h", base() + "/huge-error");
  ASSERT_EQ(huge.size(), 2u);
  EXPECT_EQ(huge[0]["status"], 502);
  // Of the (1 << 20) + 5000 bytes sent, exactly 1 << 20 are kept.
  EXPECT_EQ(huge[0]["body"].get<std::string>().size(), 1u << 20);
  // An error sent inside a 200 stream is not recognised as one; it is relayed as ordinary lines.
  EXPECT_EQ(test::texts(stream("e", base() + "/stream-error")),
            test::texts({line("e", "data: {\"error\":{\"message\":\"quota\"}}"), line("e", ""), done("e")}));
}

TEST_F(AgentClientStream, SilenceLimitPerWaitAndKeepAlive) {
  server.on("/stall-after", [](const HttpRequest&, HttpConn& c) {
    c.head_chunked(200);
    c.chunk("data: one\n");
    c.pause(3000);
  });
  // Each gap is shorter than the limit, the whole stream much longer.
  server.on("/keepalive", [](const HttpRequest&, HttpConn& c) {
    c.head_chunked(200);
    for (int i = 0; i < 8; ++i)
      if (!c.chunk(": keep\n") || !c.pause(150)) return;
    c.chunk("data: end\n");
    c.end_chunks();
  });
  // A server that never answers ends with the silence message, not a hang.
  server.on("/stall-before", [](const HttpRequest&, HttpConn& c) { c.pause(3000); });
  const std::string silence = "模型 120 秒没有响应，已中断这次生成。";
  // The silence text is matched exactly although each stall lasts only 3 s, so the limit in force
  // here is below 3 s. The 150 ms keep-alive gaps stay under that limit.
  EXPECT_EQ(test::texts(stream("a", base() + "/stall-after")),
            test::texts({line("a", "data: one"), message("a", silence), done("a")}));
  auto kept = stream("k", base() + "/keepalive");
  // Eight keep-alive lines, the end line and done make ten events.
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept[8], line("k", "data: end"));
  // The limit applies while waiting for the headers too.
  EXPECT_EQ(test::texts(stream("b", base() + "/stall-before")), test::texts({message("b", silence), done("b")}));
}

TEST_F(AgentClientStream, CancelBeforeHeadersAndMidStream) {
  server.on("/stall-before", [](const HttpRequest&, HttpConn& c) { c.pause(3000); });
  server.on("/drip", [](const HttpRequest&, HttpConn& c) {
    c.head_chunked(200);
    for (int i = 0; i < 300; ++i)
      if (!c.chunk("data: " + std::to_string(i) + "\npartial") || !c.pause(10)) return;
  });
  // Long silence limit so only the cancel can end these streams.
  auto hooks = net::current_hooks();
  hooks.limits.chat_silence = std::chrono::seconds(20);
  net::set_test_hooks(hooks);

  // A bare 1 is accepted as the request body.
  ASSERT_TRUE(call("chat_stream", {{"streamId", "w"}, {"url", base() + "/stall-before"}, {"headers", Json::object()}, {"body", 1}}).ok);
  // Waits until the request has reached the server, so the cancel lands before any headers come
  // back.
  for (int i = 0; i < 200 && server.request_count() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(call("cancel_stream", {{"streamId", "w"}}).json, "null");
  // A cancelled stream ends with done alone, with no error record.
  EXPECT_EQ(test::texts(sink.wait_done("w")), test::texts({done("w")}));

  sink.on_event([&](const Json& e) {
    // Every chunk after the first starts with the "partial" left over from the one before, so the
    // fourth line reads "partialdata: 3".
    if (e.value("line", "") == "partialdata: 3") state.streams->cancel("m");
  });
  ASSERT_TRUE(call("chat_stream", {{"streamId", "m"}, {"url", base() + "/drip"}, {"headers", Json::object()}, {"body", 1}}).ok);
  auto events = sink.wait_done("m");
  ASSERT_GE(events.size(), 2u);
  // Nothing is relayed after the line that triggered the cancel.
  EXPECT_EQ(events[events.size() - 2], line("m", "partialdata: 3"));
  EXPECT_EQ(events.back(), done("m"));
  // Cancelling an unknown id is not an error.
  EXPECT_EQ(call("cancel_stream", {{"streamId", "unknown"}}).json, "null");
}

TEST_F(AgentClientStream, ANewStreamUnderTheSameIdReplacesTheOld) {
  server.on("/drip", [](const HttpRequest&, HttpConn& c) {
    c.head_chunked(200);
    for (int i = 0; i < 40; ++i)
      if (!c.chunk("data: " + std::to_string(i) + "\n") || !c.pause(10)) return;
    c.end_chunks();
  });
  std::atomic<int> dones{0};
  std::atomic<bool> still_registered_after_first_done{false};
  sink.on_event([&](const Json& e) {
    // Only the first done, the one from the older stream, runs the check.
    if (e["kind"] == "done" && dones++ == 0) {
      // The older stream ends; the newer one must stay registered.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      still_registered_after_first_done = state.streams->contains("same");
    }
  });
  Json args = {{"streamId", "same"}, {"url", base() + "/drip"}, {"headers", Json::object()}, {"body", 1}};
  ASSERT_TRUE(call("chat_stream", args).ok);
  for (int i = 0; i < 200 && server.request_count() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The second call reuses the id after the first request has reached the server.
  ASSERT_TRUE(call("chat_stream", args).ok);
  for (int i = 0; i < 500 && dones < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(dones, 2);
  EXPECT_TRUE(still_registered_after_first_done);
  auto events = sink.wait_done("same");
  EXPECT_EQ(events.back(), done("same"));
  // Replacing a stream emits no error record for either stream.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Json& e) { return e["kind"] == "error"; }), 0);
  EXPECT_FALSE(state.streams->contains("same"));
}

TEST_F(AgentClientStream, AbortMidBodyIsAReadFailure) {
  server.on("/abort", [](const HttpRequest&, HttpConn& c) {
    c.head_chunked(200);
    c.chunk("data: one\n");
    c.pause(30);
    c.send("5\r\nab");  // the connection closes inside a chunk
  });
  auto events = stream("x", base() + "/abort");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], line("x", "data: one"));
  EXPECT_EQ(events[1]["kind"], "error");
  // rfind with position 0 checks only for the prefix.
  EXPECT_EQ(events[1]["message"].get<std::string>().rfind("读取中断：", 0), 0u) << events[1];
  EXPECT_EQ(events[2], done("x"));
}

TEST_F(AgentClientStream, RequestHeadersBodyAndKey) {
  server.on("/ok", [](const HttpRequest&, HttpConn& c) { c.respond(200, ""); });
  Json headers = Json::object();
  headers["X-Extra"] = "1";
  // The caller's Authorization, in any letter case, gives way to the stored key. Other caller
  // headers, including a second Accept, are passed on.
  headers["AUTHORIZATION"] = "Bearer caller";
  headers["Accept"] = "second";
  stream("h", base() + "/ok", headers, Json({{"model", "m"}, {"messages", Json::array()}, {"stream", true}}));
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  const HttpRequest& r = reqs[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/ok");
  EXPECT_EQ(r.body, R"({"model":"m","messages":[],"stream":true})");
  std::vector<std::pair<std::string, std::string>> want = {
      {"Host", "provider.test:" + std::to_string(server.port())},
      {"Content-Type", "application/json"},
      {"Accept", "text/event-stream"},
      {"User-Agent", "Plumvale/0.1.0 (Linux; WebKitGTK)"},
      {"Authorization", "Bearer sk-test"},
      {"X-Extra", "1"},
      {"Accept", "second"},
      {"Content-Length", std::to_string(r.body.size())}};
  std::vector<std::pair<std::string, std::string>> got = r.headers;
  // Caller headers come in the order given; compare as a set apart from the fixed prefix.
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(std::vector(got.begin(), got.begin() + 5), std::vector(want.begin(), want.begin() + 5));
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);

  // A key made only of spaces sends no Authorization at all, and the caller's own authorization
  // header is dropped as well.
  set_key("   ");
  stream("h2", base() + "/ok", {{"authorization", "Bearer caller"}});
  EXPECT_FALSE(server.requests().at(1).has_header_ci("authorization"));
  set_key("  sk-trim \n");
  // When the key provider fails, the request still goes out, without Authorization.
  net::set_key_provider([] { return Result<std::string>(fail("keyring locked")); });
  stream("h3", base() + "/ok");
  EXPECT_FALSE(server.requests().at(2).has_header_ci("authorization"));
}

TEST_F(AgentClientStream, RefusalsSendNothing) {
  server.on("/ok", [](const HttpRequest&, HttpConn& c) { c.respond(200, ""); });
  // Each refusal must give exactly one error record followed by done, and its message is returned
  // for comparison.
  auto single_error = [&](const std::string& id, const std::string& url, Json headers = Json::object()) {
    auto events = stream(id, url, headers);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(events.back(), done(id));
    return events.front().value("message", "");
  };
  EXPECT_EQ(single_error("a", base() + "/ok", {{"X-Bad", "a\nb"}}), "连接失败：invalid HTTP header value");
  EXPECT_EQ(single_error("b", base() + "/ok", {{"Bad Name", "x"}}), "连接失败：invalid HTTP header name");
  for (std::string local : {"http://127.0.0.1:" + std::to_string(server.port()) + "/ok", std::string("http://localhost/ok"),
                            std::string("http://192.168.1.10/v1"), std::string("http://[::1]/")})
    EXPECT_EQ(single_error("c" + local, local), "拒绝访问本机 / 内网地址") << local;
  std::string bad = single_error("d", "not a url");
  EXPECT_EQ(bad.rfind("模型地址不合法：", 0), 0u) << bad;
  // The invalid-URL message carries detail after its prefix.
  EXPECT_GT(bad.size(), std::string("模型地址不合法：").size());
  std::string ftp = single_error("e", "ftp://provider.test/x");
  EXPECT_EQ(ftp.rfind("连接失败：", 0), 0u) << ftp;
  // None of the refusals reached the server.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(AgentClientStream, RedirectsAreFollowedUnderTheGuard) {
  server.on("/moved", [&](const HttpRequest&, HttpConn& c) {
    c.respond(307, "", "Location: /text\r\n");
  });
  server.on("/text", [](const HttpRequest& r, HttpConn& c) { drip_pieces(c, {"data: " + r.body + "\n"}); });
  server.on("/to-local", [&](const HttpRequest&, HttpConn& c) {
    c.respond(302, "", "Location: http://127.0.0.1:" + std::to_string(server.port()) + "/text\r\n");
  });
  server.on("/to-other", [&](const HttpRequest&, HttpConn& c) {
    c.respond(307, "", "Location: http://other.test:" + std::to_string(server.port()) + "/text\r\n");
  });
  // The 307 to the same host replays the POST with its body, so the echo shows the body 7, and the
  // key is kept.
  EXPECT_EQ(test::texts(stream("r", base() + "/moved", Json::object(), 7)), test::texts({line("r", "data: 7"), done("r")}));
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].header("Authorization"), "Bearer sk-test");

  EXPECT_EQ(test::texts(stream("l", base() + "/to-local")),
            test::texts({message("l", "拒绝访问本机 / 内网地址"), done("l")}));
  EXPECT_EQ(server.request_count(), 3u);  // the local target was never asked

  // A redirect to another public host is followed, but without the key.
  stream("o", base() + "/to-other");
  reqs = server.requests();
  ASSERT_EQ(reqs.size(), 5u);
  EXPECT_FALSE(reqs[4].has_header_ci("authorization")) << "the key goes only to the named host";
}

}  // namespace
}  // namespace pv

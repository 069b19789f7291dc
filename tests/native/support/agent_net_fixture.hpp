/*
 * Runs commands through the real command table and Dispatcher against a fake HTTP server, and
 * collects the emitted events in a recorder that threads can share. SetUp must run before any
 * call: it installs the network hooks and key provider and builds the state that each call's
 * context points at. TearDown removes the hooks and the key provider so later tests see none.
 * stream() starts chat_stream and blocks until the recorder holds that stream's done event, then
 * returns all of that stream's events in arrival order.
 */
#pragma once
// What the assistant's network tests share: a fake provider reached as
// "provider.test" through the client's test resolve list, an injected key,
// shortened limits, no proxies, and a sink that records "chat://stream" events.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "agent/net/api_key.hpp"
#include "agent/net/net_config.hpp"
#include "lib/app_state.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/executors.hpp"
#include "commands.hpp"
#include "fake_http_server.hpp"
#include "temp_dir.hpp"

namespace pv::test {

// Each event is stored under the mutex and waiters are woken. The optional hook then runs on the
// emitting thread outside the lock, so a hook that emits again does not deadlock.
class RecordingSink final : public EventSink {
 public:
  void emit(const std::string& event, Json payload) override {
    // Copied under the lock so a concurrent on_event cannot change it during this call.
    std::function<void(const Json&)> hook;
    {
      std::lock_guard<std::mutex> g(mutex_);
      names_.push_back(event);
      events_.push_back(payload);
      hook = on_event_;
    }
    cv_.notify_all();
    if (hook) hook(payload);
  }
  void on_event(std::function<void(const Json&)> hook) {
    std::lock_guard<std::mutex> g(mutex_);
    on_event_ = std::move(hook);
  }
  // The events of one stream once its "done" arrived (fails after 10 s).
  std::vector<Json> wait_done(const std::string& id, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> g(mutex_);
    // wait_for rechecks the predicate on each wake. On timeout the EXPECT below reports the
    // missing done, but the events gathered so far are still returned.
    cv_.wait_for(g, limit, [&] { return count_done(id) > 0; });
    EXPECT_GT(count_done(id), 0) << "no done for " << id;
    std::vector<Json> out;
    // Events are picked by "streamId", so other streams' events are left out.
    for (auto& e : events_)
      if (e["streamId"] == id) out.push_back(e);
    return out;
  }
  std::vector<std::string> names() {
    std::lock_guard<std::mutex> g(mutex_);
    return names_;
  }

 private:
  int count_done(const std::string& id) {
    int n = 0;
    // The bool adds 0 or 1, counting this stream's done events.
    for (auto& e : events_) n += e["streamId"] == id && e["kind"] == "done";
    return n;
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> names_;
  std::vector<Json> events_;
  std::function<void(const Json&)> on_event_;
};

class AgentNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both letter cases are removed so the client connects straight to the fake server.
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "no_proxy", "NO_PROXY"})
      ::unsetenv(v);
    net::TestHooks hooks;
    hooks.resolve = {"provider.test:" + std::to_string(server.port()) + ":127.0.0.1",
                     "other.test:" + std::to_string(server.port()) + ":127.0.0.1"};
    // Short limits make timeout cases finish quickly: 400 ms of chat silence, and 600 ms for a GET
    // and for a fetch.
    hooks.limits.chat_silence = std::chrono::milliseconds(400);
    hooks.limits.http_get_total = std::chrono::milliseconds(600);
    hooks.limits.fetch_total = std::chrono::milliseconds(600);
    net::set_test_hooks(hooks);
    // Each test starts with this key, and set_key can replace it mid-test.
    set_key("sk-test");
    state.data_dir = dir.path();
    state.streams = std::make_shared<StreamRegistry>();
    state.client = HttpClient::create().value();
    state.db = Db::open(dir / "plumvale.db").value();
  }
  void TearDown() override {
    net::clear_test_hooks();
    net::set_key_provider(nullptr);
  }

  void set_key(std::string key) {
    // The key is captured by value, so the provider keeps its own copy after this call returns.
    net::set_key_provider([key] { return Result<std::string>(key); });
  }
  std::string base() const { return "http://provider.test:" + std::to_string(server.port()); }

  // An unknown name answers with a failure instead of throwing. The context carries state, sink, a
  // null third member and executors.
  CallAnswer call(const std::string& name, const Json& args) {
    const CommandSpec* spec = command_table().find(name);
    if (!spec) return {false, "no command " + name};
    CommandContext ctx{&state, &sink, nullptr, &executors};
    return Dispatcher::run(*spec, args, ctx);
  }
  // Starts a stream and waits for its events.
  std::vector<Json> stream(const std::string& id, const std::string& url, Json headers = Json::object(),
                           Json body = Json({{"model", "m"}, {"stream", true}})) {
    // A null answer means the stream was only started; its events arrive through the sink.
    CallAnswer a = call("chat_stream", {{"streamId", id}, {"url", url}, {"headers", headers}, {"body", body}});
    EXPECT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, "null");
    return sink.wait_done(id);
  }

  // dir and server are declared first, so they are destroyed last, after the database and the
  // running streams.
  TempDir dir;
  FakeHttpServer server;
  RecordingSink sink;
  AppState state;
  Executors executors;  // joined first: stream tasks end before the sink goes
};

// Compact text of events for comparisons.
inline std::vector<std::string> texts(const std::vector<Json>& events) {
  // to_json_text gives a compact text form for equality checks.
  std::vector<std::string> out;
  for (auto& e : events) out.push_back(to_json_text(e));
  return out;
}

}  // namespace pv::test

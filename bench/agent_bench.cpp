// The assistant client's native side: the chat stream relay against a fake
// streaming provider on loopback, and the workspace tools over generated folders.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "agent/net/api_key.hpp"
#include "agent/net/net_config.hpp"
#include "common/json.hpp"
#include "lib/app_state.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/executors.hpp"
#include "support/commands.hpp"
#include "support/fake_http_server.hpp"
#include "support/temp_dir.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The fake server's handlers and TimingSink run in one process on this same monotonic clock, so a
// send stamp can be subtracted from an arrival stamp.
std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Nearest rank on a sorted copy: the index is p × (n − 1) rounded half up, so 1,000 samples at p =
// 0.99 give 989.51, index 989, and p = 1.0 gives the maximum; an empty vector yields 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// Notes the arrival time of every line event; the line text carries the
// server's send time, so the difference is the relay's time per line.
class TimingSink final : public EventSink {
 public:
  // The arrival time is read before locking, so waiting for the mutex is not counted. Every line
  // counts toward lines_, but only lines starting "data: t=" add a latency sample.
  void emit(const std::string&, Json payload) override {
    const std::int64_t at = now_ns();
    std::lock_guard<std::mutex> g(mutex_);
    const std::string kind = payload.value("kind", "");
    if (kind == "line") {
      ++lines_;
      if (first_at_ == 0) first_at_ = at;
      const std::string line = payload.value("line", "");
      // Offset 8 skips "data: t="; the difference in nanoseconds is stored as microseconds.
      if (line.rfind("data: t=", 0) == 0) latencies_us_.push_back(static_cast<double>(at - std::atoll(line.c_str() + 8)) / 1e3);
    } else if (kind == "done") {
      done_ = true;
      cv_.notify_all();
    } else {
      // Any other kind is kept as the error, the latest replacing earlier ones; it does not set
      // done_ and wakes no waiter.
      error_ = to_json_text(payload);
    }
  }
  // Leaves latencies_us_ alone, so samples pile up across every stream of one Relay.
  void reset() {
    std::lock_guard<std::mutex> g(mutex_);
    lines_ = 0;
    first_at_ = 0;
    done_ = false;
    error_.clear();
  }
  // The predicate also catches a done that came before the wait began; false means the limit
  // passed.
  bool wait_done(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> g(mutex_);
    return cv_.wait_for(g, limit, [&] { return done_; });
  }
  std::size_t lines() {
    std::lock_guard<std::mutex> g(mutex_);
    return lines_;
  }
  std::int64_t first_at() {
    std::lock_guard<std::mutex> g(mutex_);
    return first_at_;
  }
  std::string error() {
    std::lock_guard<std::mutex> g(mutex_);
    return error_;
  }
  std::vector<double> latencies_us() {
    std::lock_guard<std::mutex> g(mutex_);
    return latencies_us_;
  }

 private:
  // Guards every field below: the relay calls emit while the benchmark thread reads the accessors.
  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t lines_ = 0;
  std::int64_t first_at_ = 0;
  bool done_ = false;
  std::string error_;
  std::vector<double> latencies_us_;
};

// The relay wired as in the program: app state with the shared client and
// stream registry, streams started through the "chat_stream" command.
class Relay {
 public:
  Relay() {
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "no_proxy", "NO_PROXY"})
      ::unsetenv(v);
    net::TestHooks hooks;
    hooks.resolve = {"provider.test:" + std::to_string(server.port()) + ":127.0.0.1"};
    net::set_test_hooks(hooks);
    net::set_key_provider([] { return Result<std::string>(std::string("sk-bench")); });
    state.data_dir = dir.path();
    state.streams = std::make_shared<StreamRegistry>();
    state.client = HttpClient::create().value();
    state.db = Db::open(dir / "plumvale.db").value();
  }
  // Clears the process-wide hooks and key provider so that they do not carry over into the next
  // benchmark's Relay.
  ~Relay() {
    net::clear_test_hooks();
    net::set_key_provider(nullptr);
  }
  // Runs one stream to its end; false (with the reason) if it failed.
  bool stream(const std::string& path, std::string& why) {
    sink.reset();
    const CommandSpec* spec = test::command_table().find("chat_stream");
    CommandContext ctx{&state, &sink, nullptr, &executors};
    // count_ gives each stream a fresh id (bench-1, bench-2, …).
    Json args{{"streamId", "bench-" + std::to_string(++count_)},
              {"url", "http://provider.test:" + std::to_string(server.port()) + path},
              {"headers", Json::object()},
              {"body", Json{{"model", "m"}, {"stream", true}}}};
    // An ok answer means only that the stream started; its lines and its end come later as sink
    // events, hence the wait for done.
    CallAnswer a = Dispatcher::run(*spec, args, ctx);
    if (!a.ok) {
      why = a.json;
      return false;
    }
    if (!sink.wait_done(std::chrono::seconds(60))) {
      why = "no done";
      return false;
    }
    why = sink.error();
    return why.empty();
  }

  // Destroyed in reverse order: executors, then state (holding the database inside dir), sink,
  // server, and dir last.
  test::TempDir dir;
  test::FakeHttpServer server;
  TimingSink sink;
  AppState state;
  Executors executors;  // joined first: stream tasks end before the sink goes

 private:
  int count_ = 0;
};

// Lines sent one per chunk, about 200 µs apart, each stamped with its send time.
void BM_ChatRelayLineLatency(benchmark::State& state) {
  // 1,000 lines about 200 µs apart make each stream last at least about 200 ms; the handler stops
  // once a chunk cannot be sent.
  constexpr int kLines = 1000;
  Relay relay;
  relay.server.on("/paced", [](const test::HttpRequest&, test::HttpConn& c) {
    if (!c.head_chunked(200)) return;
    for (int i = 0; i < kLines; ++i) {
      if (!c.chunk("data: t=" + std::to_string(now_ns()) + "\n")) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    c.end_chunks();
  });
  std::string why;
  for (auto _ : state)
    if (!relay.stream("/paced", why)) state.SkipWithError(why.c_str());
  // Since reset() keeps latencies, these counters cover all three streams: 3,000 samples when
  // every line arrives.
  const auto lat = relay.sink.latencies_us();
  state.counters["lines"] = static_cast<double>(lat.size());
  state.counters["p50_us"] = percentile(lat, 0.50);
  state.counters["p99_us"] = percentile(lat, 0.99);
  state.counters["max_us"] = percentile(lat, 1.0);
}
BENCHMARK(BM_ChatRelayLineLatency)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A provider sending as fast as it can: 100,000 lines in chunks of 100
// server-sent events ("data: …" and the blank line after it).
void BM_ChatRelayThroughput(benchmark::State& state) {
  constexpr int kChunks = 1000;
  std::string chunk;
  for (int i = 0; i < 50; ++i)
    chunk += "data: {\"choices\":[{\"delta\":{\"content\":\"字" + std::to_string(i) + "\"}}]}\n\n";
  Relay relay;
  // chunk is declared before relay, so it outlives the server whose handler captures it.
  relay.server.on("/flood", [&chunk](const test::HttpRequest&, test::HttpConn& c) {
    if (!c.head_chunked(200)) return;
    for (int i = 0; i < kChunks; ++i)
      if (!c.chunk(chunk)) return;
    c.end_chunks();
  });
  std::string why;
  std::size_t events = 0;
  for (auto _ : state) {
    if (!relay.stream("/flood", why)) state.SkipWithError(why.c_str());
    events += relay.sink.lines();
  }
  // events sums lines over iterations; events/s divides that sum by the run's total real time.
  state.counters["events"] = static_cast<double>(events) / static_cast<double>(state.iterations());
  state.counters["events/s"] = benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChatRelayThroughput)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the server's first byte of the answer (its status line) to the first
// line event; the connection is already open by then.
void BM_ChatRelayFirstEvent(benchmark::State& state) {
  // Atomic because the server thread writes it and the benchmark thread reads it; it is stamped
  // before the status line, so each sample spans the head, the chunk and the relay's work up to
  // the first line event.
  std::atomic<std::int64_t> first_byte{0};
  Relay relay;
  relay.server.on("/first", [&first_byte](const test::HttpRequest&, test::HttpConn& c) {
    first_byte = now_ns();
    if (!c.head_chunked(200) || !c.chunk("data: {\"choices\":[{\"delta\":{\"content\":\"你\"}}]}\n")) return;
    c.end_chunks();
  });
  std::string why;
  std::vector<double> us;
  for (auto _ : state) {
    if (!relay.stream("/first", why)) state.SkipWithError(why.c_str());
    us.push_back(static_cast<double>(relay.sink.first_at() - first_byte.load()) / 1e3);
  }
  state.counters["p50_us"] = percentile(us, 0.50);
  state.counters["p99_us"] = percentile(us, 0.99);
  state.counters["max_us"] = percentile(us, 1.0);
}
BENCHMARK(BM_ChatRelayFirstEvent)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- workspace tools ----------------------------------------------------------

// 40,000 small text files (half .md) in 200 folders two levels deep; one file
// in 500 holds the word grep looks for. Made once, removed at exit.
const test::TempDir& search_tree() {
  // Built on the first call and shared by BM_ToolGrep and BM_ToolGlob; the TempDir is destroyed at
  // program exit.
  static const auto tree = [] {
    auto t = std::make_unique<test::TempDir>();
    for (int i = 0; i < 40000; ++i) {
      // i % 200 fixes i % 20, so folder dK always lies under the part numbered K mod 20: 200
      // folders of 200 files each.
      const fs::path dir = t->path() / ("part" + std::to_string(i % 20)) / ("d" + std::to_string(i % 200));
      std::string text = "# 笔记 " + std::to_string(i) + "\n\n";
      for (int l = 0; l < 6; ++l) text += "line " + std::to_string(l) + " of a small file with ordinary words\n";
      // Indices 0, 500, …, 39,500 get a needle: 80 files, all even and so .txt, while the odd
      // indices make the 20,000 .md files.
      if (i % 500 == 0) text += "the needle_" + std::to_string(i) + " is here\n";
      test::write_file(dir / ("f" + std::to_string(i) + (i % 2 ? ".md" : ".txt")), text);
    }
    return t;
  }();
  return *tree;
}

// Throws on either failure layer: the dispatch itself (ok false) or a tool answer with isError
// set.
Json run_tool(const std::string& name, const Json& args, const std::string& ws) {
  CallAnswer a = test::run_command("run_tool", Json{{"name", name}, {"args", args}, {"workspace", ws}});
  if (!a.ok) throw std::runtime_error("run_tool failed: " + a.json);
  Json r = parse_json(a.json).value();
  if (r["isError"].get<bool>()) throw std::runtime_error(name + ": " + to_json_text(r["content"]));
  return r;
}

// The counters come from the untimed warm-up answer r; files/s is its scanned count times the
// iterations over real time. The 80 needle lines stay under max_results.
void BM_ToolGrep(benchmark::State& state) {
  const std::string ws = search_tree().str();
  const Json args{{"pattern", "needle_[0-9]+"}, {"max_results", 1000}};
  Json r = run_tool("grep", args, ws);  // warm the page cache once
  for (auto _ : state) benchmark::DoNotOptimize(run_tool("grep", args, ws));
  state.counters["scanned"] = r["data"].value("scanned", 0);
  state.counters["matches"] = r["data"].value("matches", 0);
  state.counters["files/s"] =
      benchmark::Counter(r["data"].value("scanned", 0.0) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ToolGrep)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// files/s counts all 40,000 files walked, not the 20,000 .md matches.
void BM_ToolGlob(benchmark::State& state) {
  const std::string ws = search_tree().str();
  const Json args{{"pattern", "**/*.md"}};
  Json r = run_tool("glob", args, ws);
  for (auto _ : state) benchmark::DoNotOptimize(run_tool("glob", args, ws));
  state.counters["matches"] = r["data"].value("matches", 0);
  state.counters["files/s"] = benchmark::Counter(40000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ToolGlob)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The "workspace_info" command on a folder of 5,000 files in 50 folders.
void BM_WorkspaceInfo(benchmark::State& state) {
  // 5,000 files, 100 per folder, 100 to 999 bytes each (100 + i % 900); the untimed first call
  // checks the command and supplies fileCount.
  test::TempDir t;
  for (int i = 0; i < 5000; ++i)
    test::write_file(t / ("d" + std::to_string(i % 50)) / ("f" + std::to_string(i) + ".md"), std::string(100 + i % 900, 'x'));
  const Json args{{"workspace", t.str()}};
  CallAnswer first = test::run_command("workspace_info", args);
  if (!first.ok) throw std::runtime_error("workspace_info failed: " + first.json);
  for (auto _ : state) benchmark::DoNotOptimize(test::run_command("workspace_info", args));
  Json v = parse_json(first.json).value();
  state.counters["fileCount"] = v.value("fileCount", 0);
  state.counters["files/s"] = benchmark::Counter(5000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorkspaceInfo)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pv

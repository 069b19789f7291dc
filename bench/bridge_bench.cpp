// The native half of the bridge: decoding a call's JSON, dispatching it and
// writing the answer, for small calls and for a 20 MB byte array.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <future>
#include <random>

#include "common/json.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/executors.hpp"

namespace pv {
namespace {

// Two handlers: small returns its id string on the task pool, and bytes returns the length of its
// byte array on the blocking pool.
CommandTable bench_table() {
  CommandTable t;
  t.add({.name = "small",
         .runs = RunsOn::Task,
         .handler = [](const Args& a, const CommandContext&) -> CommandResult { return CommandValue(Json(a.str("id"))); }});
  t.add({.name = "bytes",
         .runs = RunsOn::Blocking,
         .handler = [](const Args& a, const CommandContext&) -> CommandResult {
           return CommandValue(Json(static_cast<std::uint64_t>(a.bytes("bytes").size())));
         }});
  return t;
}

// Each iteration parses the whole message, dispatches only its args under the command name given
// directly, and blocks on the future until the answer callback fires; the promise lives across
// that wait, so capturing it by reference holds.
void BM_SmallCallRoundTrip(benchmark::State& state) {
  CommandTable table = bench_table();
  Executors executors;
  NullEventSink events;
  Dispatcher d{DispatchEnv{&table, &executors, nullptr, &events}};
  const std::string message = R"({"token":"t","cmd":"small","args":{"id":"abc"}})";
  for (auto _ : state) {
    auto parsed = parse_json(message);
    std::promise<CallAnswer> p;
    d.dispatch("small", std::move(parsed.value()["args"]), nullptr, [&p](CallAnswer a) { p.set_value(std::move(a)); });
    benchmark::DoNotOptimize(p.get_future().get());
  }
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallCallRoundTrip)->UseRealTime();

std::string byte_array_message(std::size_t n) {
  // A fixed seed makes the same message every time; each value takes up to three digits plus a
  // comma, hence the reserve of four characters per element.
  std::mt19937 rng(7);
  std::string text = R"({"token":"t","cmd":"bytes","args":{"path":"/x","bytes":[)";
  text.reserve(n * 4 + 64);
  for (std::size_t i = 0; i < n; ++i) {
    if (i) text.push_back(',');
    text += std::to_string(rng() & 255);
  }
  text += "]}}";
  return text;
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_TwentyMegabyteByteArray(benchmark::State& state) {
  // 20 << 20 is 20,971,520 elements; json_MB reports the resulting text size.
  const std::size_t n = 20u << 20;
  const std::string message = byte_array_message(n);
  CommandTable table = bench_table();
  Executors executors;
  NullEventSink events;
  Dispatcher d{DispatchEnv{&table, &executors, nullptr, &events}};
  // Taken after the message is built, so peak growth reflects parsing and dispatch, not building
  // the text; it stays 0 if they never pass the earlier peak.
  const long before = peak_rss_kb();
  for (auto _ : state) {
    auto parsed = parse_json(message);
    std::promise<CallAnswer> p;
    d.dispatch("bytes", std::move(parsed.value()["args"]), nullptr, [&p](CallAnswer a) { p.set_value(std::move(a)); });
    benchmark::DoNotOptimize(p.get_future().get());
  }
  state.counters["json_MB"] = static_cast<double>(message.size()) / 1e6;
  state.counters["peak_growth_MB"] = static_cast<double>(peak_rss_kb() - before) / 1024.0;
}
BENCHMARK(BM_TwentyMegabyteByteArray)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_WriteTwentyMegabyteAnswer(benchmark::State& state) {
  // Serializes a 20 MiB binary value of one repeated byte, timing only the writing of the answer.
  Bytes bytes(20u << 20, 0x5a);
  Json value = Json::binary(bytes);
  for (auto _ : state) benchmark::DoNotOptimize(to_json_text(value));
}
BENCHMARK(BM_WriteTwentyMegabyteAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pv

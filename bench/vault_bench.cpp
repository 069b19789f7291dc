// Folder mirror commands on generated folders: scanning a large folder with
// its JSON answer, a batch of text writes and the tail of a large journal.
// Each run goes through Dispatcher::run, the same path as a window call.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/json.hpp"
#include "support/commands.hpp"
#include "support/temp_dir.hpp"
#include "support/vault_fixture.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;

CallAnswer call(const std::string& name, const Json& args) {
  CallAnswer a = test::run_command(name, args);
  if (!a.ok) throw std::runtime_error(name + " failed: " + a.json);
  return a;
}

// A folder of `notes` Markdown notes averaging about 4 KB, without the two
// 8 MB edge-case files of the test fixture.
void BM_VaultScan(benchmark::State& state) {
  const int notes = static_cast<int>(state.range(0));
  test::TempDir t;
  test::generate_vault(t.path(), {.seed = 7, .notes = notes, .images = 520, .oversized = false, .filler = 8000});
  const Json args{{"path", t.str()}};
  call("vault_scan", args);  // warm the page cache once
  std::size_t answer_bytes = 0, files = 0, content_bytes = 0;
  bool truncated = false;
  for (auto _ : state) {
    CallAnswer a = call("vault_scan", args);
    answer_bytes = a.json.size();
    benchmark::DoNotOptimize(a);
  }
  {
    Json v = parse_json(call("vault_scan", args).json).value();
    files = v["files"].size();
    for (auto& f : v["files"]) content_bytes += f["size"].get<std::size_t>();
    truncated = v["truncated"].get<bool>();
  }
  state.counters["notes"] = static_cast<double>(files);
  state.counters["content_MB"] = static_cast<double>(content_bytes) / 1e6;
  state.counters["answer_MB"] = static_cast<double>(answer_bytes) / 1e6;
  state.counters["truncated"] = truncated ? 1 : 0;
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(files) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// 19,996 generated notes plus the fixture's 4 fixed ones: exactly the 20,000 a scan lists.
BENCHMARK(BM_VaultScan)->Arg(4996)->Arg(19996)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 notes of about 2 KB across the kind folders, into a fresh folder
// each time (every write creates its folders and file).
Json write_entries(const std::string& tag) {
  const char* kinds[] = {"角色", "国家", "事件", "世界观", "标签", "时期", "小说/卷一"};
  Json entries = Json::array();
  for (int i = 0; i < 1000; ++i) {
    std::string content = "---\ntitle: 条目" + std::to_string(i) + "\ntags:\n  - " + tag + "\n---\n\n" +
                          std::string(2000, static_cast<char>('a' + i % 26)) + "\n";
    entries.push_back(Json{{"relPath", std::string(kinds[i % 7]) + "/条目-" + std::to_string(i) + ".md"},
                           {"content", std::move(content)}});
  }
  return entries;
}

void BM_VaultWriteTextsNew(benchmark::State& state) {
  test::TempDir t;
  const Json entries = write_entries("new");
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path root = t / ("r" + std::to_string(round++));
    fs::create_directories(root);
    Json args{{"path", root.string()}, {"entries", entries}};
    state.ResumeTiming();
    benchmark::DoNotOptimize(call("vault_write_texts", args));
  }
  state.counters["files/s"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VaultWriteTextsNew)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 1,000 files replaced, each write conditional on the file's mtime
// as the last write answered it.
void BM_VaultWriteTextsUpdate(benchmark::State& state) {
  test::TempDir t;
  Json entries = write_entries("v0");
  Json out = parse_json(call("vault_write_texts", Json{{"path", t.str()}, {"entries", entries}}).json).value();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Json next = write_entries("v" + std::to_string(++round));
    for (std::size_t i = 0; i < next.size(); ++i) next[i]["expectedMtimeMs"] = out[i]["mtimeMs"];
    Json args{{"path", t.str()}, {"entries", std::move(next)}};
    state.ResumeTiming();
    CallAnswer a = call("vault_write_texts", args);
    state.PauseTiming();
    out = parse_json(a.json).value();
    for (auto& r : out)
      if (!r["ok"].get<bool>()) state.SkipWithError("an update was refused");
    state.ResumeTiming();
  }
  state.counters["files/s"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VaultWriteTextsUpdate)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 100 MB journal of compact journal lines; the tail reads from the end.
void BM_JournalTail(benchmark::State& state) {
  const int max_lines = static_cast<int>(state.range(0));
  test::TempDir t;
  const std::string rel = ".plumvale/journal.jsonl";
  {
    std::string text;
    const std::size_t target = 100u << 20;
    text.reserve(target + 4096);
    for (long long i = 0; text.size() < target; ++i) {
      text += R"({"ts":)" + std::to_string(1700000000000LL + i) +
              R"(,"kind":"update","actor":"user","relPath":"角色/人物)" + std::to_string(i % 5000) +
              R"(.md","title":"人物","keys":["summary","tags"],"hash":"3f0a9c2d5b7e4a1f8c6d2e9b0a7f3c5e1d4b8a2f6e0c9d7b5a3f1e8c4d2b6a0f","prevHash":"9b1d5f3a7c0e2d4b6f8a1c3e5d7b9f0a2c4e6d8b1f3a5c7e9d0b2f4a6c8e1d3b"})";
      text += '\n';
    }
    test::write_file(t / rel, text);
  }
  const Json args{{"root", t.str()}, {"relPath", rel}, {"maxLines", max_lines}};
  for (auto _ : state) benchmark::DoNotOptimize(call("journal_tail", args));
  const std::size_t lines = parse_json(call("journal_tail", args).json).value().size();
  state.counters["journal_MB"] = static_cast<double>(fs::file_size(t / rel)) / 1e6;
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_JournalTail)->Arg(200)->Arg(2000)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pv

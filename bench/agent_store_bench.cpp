// The assistant store at the sizes a long-time user reaches: search over
// 50,000 messages in 2,000 conversations, loading a 5,000-message
// conversation, and exporting and importing a backup of about 100 MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <sstream>

#include "lib/app_state.hpp"
#include "lib/command_areas.hpp"
#include "lib/dispatcher.hpp"
#include "lib/setup.hpp"

namespace fs = std::filesystem;

namespace pv {
namespace {

// Each instance owns a temporary folder holding its own app state and database, plus a table of
// only the agent store commands.
class StoreBench {
 public:
  StoreBench() {
    // mkdtemp fills in the X's in place, so the array must be writable; dir_ keeps the resulting
    // path.
    char tmpl[] = "/tmp/pv-store-bench-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    std::ostringstream log;
    // The setup log goes to a local stream and is dropped.
    state_ = std::move(build_app_state(dir_, log)).value();
    register_agent_store_commands(table_);
  }
  ~StoreBench() {
    // The state, and with it the database, is released before its folder is removed.
    state_.reset();
    fs::remove_all(dir_);
  }

  // The context carries only the state; name must be one of the registered commands, since the
  // lookup's result is dereferenced directly.
  CallAnswer call(const std::string& name, const Json& args) {
    CommandContext ctx;
    ctx.state = state_.get();
    return Dispatcher::run(*table_.find(name), args, ctx);
  }

  // Fills the database directly: `conversations` × `per` messages of `bytes` characters.
  void seed(int conversations, int per, std::size_t bytes, const std::string& prefix) {
    const Db& db = *state_->db;
    // The lock is held and one transaction wraps every insert, so seeding commits once.
    auto g = db.lock();
    (void)db.exec("BEGIN");
    auto conv = db.prepare(
        "INSERT INTO conversations(id,title,mode,provider,model,created_at,updated_at) VALUES(?1,?2,'AGENT','p','m',?3,?3)");
    auto msg = db.prepare(
        "INSERT INTO messages(id,conversation_id,parent_id,variant_index,active,role,content,status,created_at) "
        "VALUES(?1,?2,?3,0,1,?4,?5,'DONE',?6)");
    // A numbered prefix of roughly 40 bytes comes before the filler, so content runs roughly bytes
    // long; with bytes of 40 or fewer there is no filler.
    const std::string filler(bytes > 40 ? bytes - 40 : 0, 'x');
    for (int c = 0; c < conversations; ++c) {
      const std::string cid = prefix + "c" + std::to_string(c);
      conv->reset();
      conv->bind(1, std::string_view(cid)).bind(2, std::string_view("对话 " + std::to_string(c))).bind(3, std::int64_t{c});
      (void)conv->run();
      // Messages form one chain per conversation: each one's parent is the previous message, and
      // the first's is empty.
      std::string parent;
      for (int m = 0; m < per; ++m) {
        const std::string mid = cid + "m" + std::to_string(m);
        // c × per + m numbers messages across the whole seed, so in BM_SearchConversations the
        // last one (1999 × 25 + 24) carries "dragons 49999".
        const std::string content = "第" + std::to_string(m) + "条 message about dragons " + std::to_string(c * per + m) + " " + filler;
        msg->reset();
        msg->bind(1, std::string_view(mid)).bind(2, std::string_view(cid)).bind(3, std::string_view(parent));
        msg->bind(4, std::string_view(m % 2 ? "assistant" : "user")).bind(5, std::string_view(content));
        msg->bind(6, std::int64_t{c * per + m});
        (void)msg->run();
        parent = mid;
      }
    }
    (void)db.exec("COMMIT");
  }

  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  std::unique_ptr<AppState> state_;
  CommandTable table_;
};

void BM_SearchConversations(benchmark::State& state) {
  StoreBench store;
  store.seed(2000, 25, 200, "");
  for (auto _ : state) {
    auto a = store.call("search_conversations", Json{{"query", "dragons 49999"}, {"limit", 40}});
    if (!a.ok) state.SkipWithError(a.json.c_str());
    benchmark::DoNotOptimize(a);
  }
  state.counters["messages"] = 50000;
}
BENCHMARK(BM_SearchConversations)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadMessages(benchmark::State& state) {
  StoreBench store;
  store.seed(1, 5000, 300, "");
  for (auto _ : state) {
    auto a = store.call("load_messages", Json{{"conversationId", "c0"}});
    if (!a.ok) state.SkipWithError(a.json.c_str());
    benchmark::DoNotOptimize(a);
  }
  state.counters["messages"] = 5000;
}
BENCHMARK(BM_LoadMessages)->Unit(benchmark::kMillisecond)->Iterations(10);

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_BackupExportImport100MB(benchmark::State& state) {
  StoreBench source;
  // 200 × 250 messages of about 2,000 characters come to roughly 100 MB of content.
  source.seed(200, 250, 2000, "");  // 50,000 messages of about 2 KB
  StoreBench target;
  const std::string file = (source.dir() / "backup.json").string();
  double export_ms = 0, import_ms = 0, file_mb = 0;
  // ru_maxrss is a high-water mark (kilobytes on Linux) taken after seeding, so the growth shows
  // only how far export and import pushed the peak beyond it.
  const long before = peak_rss_kb();
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto e = source.call("export_backup_to", Json{{"path", file}});
    auto t1 = std::chrono::steady_clock::now();
    auto i = target.call("import_backup_from", Json{{"path", file}});
    auto t2 = std::chrono::steady_clock::now();
    if (!e.ok || !i.ok) state.SkipWithError((e.json + " / " + i.json).c_str());
    export_ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    import_ms = std::chrono::duration<double, std::milli>(t2 - t1).count();
    file_mb = static_cast<double>(fs::file_size(file)) / 1e6;
  }
  state.counters["file_MB"] = file_mb;
  state.counters["export_ms"] = export_ms;
  state.counters["import_ms"] = import_ms;
  state.counters["peak_growth_MB"] = static_cast<double>(peak_rss_kb() - before) / 1024.0;
}
BENCHMARK(BM_BackupExportImport100MB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace pv

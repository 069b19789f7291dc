// The assistant database file: opening, schema version 1 and the start-up repair.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "agent/db/db.hpp"
#include "support/temp_dir.hpp"

namespace pv {
namespace {

// Runs one statement and keeps column 0 of every row as text. A NULL value becomes an empty
// string, so NULL and empty text read the same to callers.
std::vector<std::string> column_texts(sqlite3* conn, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
  // returning void. If the prepare fails, the loop below simply yields no rows.
  EXPECT_EQ(sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(conn);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    out.emplace_back(p ? p : "");
  }
  sqlite3_finalize(stmt);
  return out;
}

// Reads a file with a separate plain connection, as another tool would.
struct Inspect {
  // sqlite3_open creates the file when it is missing, which is how the tests seed a database
  // before db_open ever sees it.
  explicit Inspect(const std::filesystem::path& path) { sqlite3_open(path.c_str(), &conn); }
  ~Inspect() { sqlite3_close(conn); }
  std::string one(const std::string& sql) {
    auto rows = column_texts(conn, sql);
    // Returns an empty string when the query gives no rows.
    return rows.empty() ? "" : rows.front();
  }
  std::vector<std::string> schema_names() {
    // Internal sqlite_ objects are left out and the names are sorted, so the list compares
    // directly with kFullSchema.
    return column_texts(conn, "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
  }
  sqlite3* conn = nullptr;
};

// Every table and index that version 1 creates, in the same sorted order that schema_names
// returns.
const std::vector<std::string> kFullSchema = {
    "compactions", "conversation_presets", "conversations", "drafts", "idx_compactions_conversation",
    "idx_messages_parent", "idx_messages_variant", "messages", "presets", "settings", "tool_audit"};

void exec(sqlite3* conn, const char* sql) {
  char* err = nullptr;
  // A fatal failure here leaves only this helper, not the calling test. The engine's message is
  // printed with it.
  ASSERT_EQ(sqlite3_exec(conn, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
}

TEST(AgentStoreDb, FreshFileInANewFolderHasVersionOneWalAndTheFullSchema) {
  test::TempDir dir;
  const auto path = dir / "a/b/plumvale.db";
  // The missing folders a/b are created by db_open itself.
  auto db = db_open(path);
  ASSERT_TRUE(db.ok()) << db.error();
  {
    auto g = db.value()->lock();
    // foreign_keys is a per-connection setting, so it is read through the store's own connection
    // rather than through Inspect.
    auto fk = db.value()->prepare("PRAGMA foreign_keys");
    ASSERT_TRUE(fk.ok());
    ASSERT_TRUE(fk->step().value());
    EXPECT_EQ(fk->integer(0), 1);
  }
  // Releases the store before the file is read through a separate connection. The user version and
  // WAL mode must then be visible from the file alone.
  db.value().reset();
  Inspect file(path);
  EXPECT_EQ(file.one("PRAGMA user_version"), "1");
  EXPECT_EQ(file.one("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(file.schema_names(), kFullSchema);
  // The unique index stops two siblings under one parent from sharing a variant index.
  EXPECT_EQ(file.one("SELECT sql FROM sqlite_master WHERE name = 'idx_messages_variant'"),
            "CREATE UNIQUE INDEX idx_messages_variant ON messages(conversation_id, parent_id, variant_index)");
}

TEST(AgentStoreDb, VersionZeroFileWithSomeTablesGetsTheRestAndKeepsItsRows) {
  test::TempDir dir;
  const auto path = dir / "plumvale.db";
  {
    Inspect file(path);
    exec(file.conn, "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL, note TEXT);"
                    "INSERT INTO settings VALUES ('app', '{}', 'kept');"
                    "CREATE TABLE drafts (conversation_id TEXT PRIMARY KEY, text TEXT NOT NULL, updated_at INTEGER NOT NULL, title TEXT);");
  }
  // db_open adds only the objects the file lacks, here everything except settings and drafts.
  ASSERT_TRUE(db_open(path).ok());
  Inspect file(path);
  EXPECT_EQ(file.one("PRAGMA user_version"), "1");
  EXPECT_EQ(file.schema_names(), kFullSchema);
  // The existing table keeps its own shape and rows.
  EXPECT_EQ(file.one("SELECT note FROM settings WHERE key = 'app'"), "kept");
}

TEST(AgentStoreDb, AVersionScriptThatFailsPartWayLeavesNothingBehind) {
  test::TempDir dir;
  const auto path = dir / "plumvale.db";
  {
    Inspect file(path);
    exec(file.conn, "CREATE TABLE messages (id TEXT PRIMARY KEY, body TEXT);");
  }
  auto db = db_open(path);
  // The version script fails on the pre-made messages table, which has no conversation_id column.
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.error(), "no such column: conversation_id");
  Inspect file(path);
  // Version 0 and a lone messages table show that the failed script was undone as a whole.
  EXPECT_EQ(file.one("PRAGMA user_version"), "0");
  EXPECT_EQ(file.schema_names(), std::vector<std::string>{"messages"});
}

TEST(AgentStoreDb, VersionTwoFileIsOpenedWithoutAnyChange) {
  test::TempDir dir;
  const auto path = dir / "plumvale.db";
  {
    Inspect file(path);
    exec(file.conn, "CREATE TABLE other (x); PRAGMA user_version = 2;");
  }
  // A version above 1 is left untouched, and no table is added.
  ASSERT_TRUE(db_open(path).ok());
  Inspect file(path);
  EXPECT_EQ(file.one("PRAGMA user_version"), "2");
  EXPECT_EQ(file.schema_names(), std::vector<std::string>{"other"});
}

TEST(AgentStoreDb, AFileThatIsNotADatabaseFailsToOpen) {
  test::TempDir dir;
  // 4096 bytes with no database header.
  test::write_file(dir / "plumvale.db", std::string(4096, 'x'));
  auto db = db_open(dir / "plumvale.db");
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.error(), "file is not a database");
}

TEST(AgentStoreDb, RepairStopsOnlyStreamingReplies) {
  test::TempDir dir;
  auto db = db_open(dir / "plumvale.db");
  ASSERT_TRUE(db.ok());
  {
    auto g = db.value()->lock();
    ASSERT_TRUE(db.value()
                    ->exec("INSERT INTO conversations VALUES ('c','t','CREATIVE','p','m',NULL,NULL,1,1,0,NULL);"
                           "INSERT INTO messages (id, conversation_id, parent_id, variant_index, role, content, status, created_at) VALUES"
                           " ('1','c','',0,'assistant','','STREAMING',1), ('2','c','1',0,'assistant','','STREAMING',2),"
                           " ('3','c','2',0,'assistant','','STREAMING',3), ('4','c','3',0,'assistant','','DONE',4),"
                           " ('5','c','4',0,'assistant','','ERROR',5), ('6','c','5',0,'assistant','','streaming',6);")
                    .ok());
  }
  auto repaired = mark_streaming_stopped(*db.value());
  ASSERT_TRUE(repaired.ok());
  // Only rows 1 to 3 change. DONE, ERROR and the lower-case 'streaming' are left as they are, so
  // the status match is case-sensitive.
  EXPECT_EQ(repaired.value(), 3u);
  auto g = db.value()->lock();
  // Ordering by id in the subquery fixes the order in which group_concat joins the statuses.
  auto stmt = db.value()->prepare("SELECT group_concat(status, ',') FROM (SELECT status FROM messages ORDER BY id)");
  ASSERT_TRUE(stmt.ok() && stmt->step().value());
  EXPECT_EQ(stmt->text(0), "STOPPED,STOPPED,STOPPED,DONE,ERROR,streaming");
}

}  // namespace
}  // namespace pv

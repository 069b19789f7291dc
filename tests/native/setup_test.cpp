/*
 * Tests app start-up against temporary folders. build_app_state creates missing parent folders and
 * the database without printing anything. It marks replies left in the STREAMING status as STOPPED
 * and reports the count once to the given stream. It fails without touching a plain file that sits
 * where the data folder should be. db_open is checked on its own for databases already at schema
 * version 0 or 2. Raw sqlite3 connections seed data between starts, and the first start runs in
 * its own block so its state is gone before those writes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "agent/db/db.hpp"
#include "lib/setup.hpp"

namespace fs = std::filesystem;

namespace pv {
namespace {

// mkdtemp replaces the X's with a unique suffix and creates the folder; tmpl must be a writable
// array because it is edited in place. The destructor removes the whole tree.
struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/pv-setup-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// Opens its own connection, runs the statements and closes it. A failing ASSERT returns from this
// helper only, so the calling test keeps running.
void exec(const fs::path& db, const char* sql) {
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(c, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
  sqlite3_close(c);
}

// Takes the database lock before preparing, as every query in this file does, and expects a row
// for the id.
std::string status_of(const Db& db, const char* id) {
  auto g = db.lock();
  auto q = db.prepare("SELECT status FROM messages WHERE id = ?1");
  q->bind(1, std::string_view(id));
  EXPECT_TRUE(q->step().value());
  return q->text(0);
}

TEST(Setup, FirstStartCreatesTheFolderAndDatabaseSilently) {
  TempDir tmp;
  // Three missing levels of parent folders.
  const fs::path dir = tmp.path / "a" / "b" / "com.plumvale.plumvale";
  std::ostringstream out;
  auto state = build_app_state(dir, out);
  ASSERT_TRUE(state.ok()) << state.error();
  EXPECT_TRUE(fs::is_regular_file(dir / "plumvale.db"));
  EXPECT_EQ(out.str(), "");
  const Db& db = *state.value()->db;
  auto g = db.lock();
  auto v = db.prepare("PRAGMA user_version");
  ASSERT_TRUE(v->step().value());
  // A fresh database gets user_version 1.
  EXPECT_EQ(v->integer(0), 1);
  auto tables = db.prepare("SELECT count(*) FROM sqlite_master WHERE type IN ('table','index') AND name NOT LIKE 'sqlite_%'");
  ASSERT_TRUE(tables->step().value());
  // 11 tables and indexes, not counting sqlite's internal ones.
  EXPECT_EQ(tables->integer(0), 11);
  auto mode = db.prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode->step().value());
  // The database is left in write-ahead-log mode.
  EXPECT_EQ(mode->text(0), "wal");
}

TEST(Setup, RepairsRepliesLeftStreamingAndSaysSoOnce) {
  TempDir tmp;
  {
    std::ostringstream first;
    ASSERT_TRUE(build_app_state(tmp.path, first).ok());
  }
  // Seeds one conversation with a chain of four messages: m2 and m4 are STREAMING, m1 is DONE and
  // m3 is ERROR.
  exec(tmp.path / "plumvale.db",
       "INSERT INTO conversations(id,title,mode,provider,model,created_at,updated_at) VALUES('c','t','AGENT','p','m',1,1);"
       "INSERT INTO messages(id,conversation_id,parent_id,variant_index,role,content,status,created_at) VALUES"
       "('m1','c','',0,'user','a','DONE',1),('m2','c','m1',0,'assistant','b','STREAMING',2),"
       "('m3','c','m2',0,'assistant','c','ERROR',3),('m4','c','m3',0,'assistant','d','STREAMING',4);");
  std::ostringstream out;
  auto state = build_app_state(tmp.path, out);
  ASSERT_TRUE(state.ok()) << state.error();
  // The count 2 is the number of STREAMING rows.
  EXPECT_EQ(out.str(), "[agent] repaired 2 dangling streaming message(s)\n");
  const Db& db = *state.value()->db;
  EXPECT_EQ(status_of(db, "m1"), "DONE");
  // Only STREAMING rows change, to STOPPED; DONE and ERROR stay as they were.
  EXPECT_EQ(status_of(db, "m2"), "STOPPED");
  EXPECT_EQ(status_of(db, "m3"), "ERROR");
  EXPECT_EQ(status_of(db, "m4"), "STOPPED");

  // A third start finds nothing to repair and prints nothing, so the report appears only once.
  std::ostringstream again;
  ASSERT_TRUE(build_app_state(tmp.path, again).ok());
  EXPECT_EQ(again.str(), "");
}

TEST(Setup, ADataFolderThatIsAFileFailsWithTheSystemError) {
  TempDir tmp;
  const fs::path file = tmp.path / "com.plumvale.plumvale";
  std::ofstream(file) << "not a folder";
  std::ostringstream out;
  auto state = build_app_state(file, out);
  ASSERT_FALSE(state.ok());
  // The error names the path and carries the operating system's message; afterwards the file's
  // content shows it was not replaced.
  EXPECT_NE(state.error().find("com.plumvale.plumvale"), std::string::npos) << state.error();
  EXPECT_NE(state.error().find("Not a directory"), std::string::npos) << state.error();
  std::ifstream in(file);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "not a folder");
}

TEST(Setup, ExistingSchemaVersionsAreKept) {
  TempDir tmp;
  const fs::path db_path = tmp.path / "plumvale.db";
  // Version 0 with one table already there: the rest is created, the table kept.
  exec(db_path, "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL); INSERT INTO settings VALUES('k','v');");
  {
    // db_open on the version-0 file keeps the existing row.
    auto db = db_open(db_path);
    ASSERT_TRUE(db.ok()) << db.error();
    auto g = db.value()->lock();
    auto q = db.value()->prepare("SELECT value FROM settings WHERE key='k'");
    ASSERT_TRUE(q->step().value());
    EXPECT_EQ(q->text(0), "v");
  }
  // Version 2 is used as it is.
  TempDir other;
  const fs::path v2 = other.path / "plumvale.db";
  // A database already marked version 2 gets no tables created, so sqlite_master stays empty.
  exec(v2, "PRAGMA user_version = 2;");
  auto db = db_open(v2);
  ASSERT_TRUE(db.ok());
  auto g = db.value()->lock();
  auto q = db.value()->prepare("SELECT count(*) FROM sqlite_master");
  ASSERT_TRUE(q->step().value());
  EXPECT_EQ(q->integer(0), 0);
}

}  // namespace
}  // namespace pv

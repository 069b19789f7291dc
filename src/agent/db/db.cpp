/*
 * Wraps one SQLite connection and the statements prepared on it. Db::open creates the folder and
 * file, turns on WAL journaling, NORMAL sync and foreign keys, then runs the version 1 schema
 * script while user_version is below 1. Statements come only from Db::prepare, bind parameters by
 * 1-based index, step row by row, and finalize themselves when destroyed; a moved-from statement
 * holds null and finalizes nothing. SQLite errors become failures carrying the connection's
 * message. The connection is opened without SQLite's own mutex, so callers serialize access
 * through lock().
 */
#include "agent/db/db.hpp"

#include <system_error>

#include "agent/db/schema.hpp"

namespace pv {

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed text may go away right after the
  // bind.
  sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}
Statement& Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}
Statement& Statement::bind(int index, double value) {
  sqlite3_bind_double(stmt_, index, value);
  return *this;
}
Statement& Statement::bind_null(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}
Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  // An empty optional binds SQL NULL; the other optional overloads follow the same rule.
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}
Statement& Statement::bind(int index, const std::optional<std::int64_t>& value) {
  return value ? bind(index, *value) : bind_null(index);
}
Statement& Statement::bind(int index, const std::optional<double>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any other code, such as a busy database after the 5 second timeout, becomes a failure with the
  // connection's message.
  return fail(sqlite3_errmsg(db_));
}

Status Statement::run() {
  // Steps until SQLITE_DONE, discarding any rows, and stops at the first error.
  for (;;) {
    auto r = step();
    if (!r.ok()) return r.failure();
    if (!r.value()) return ok_status();
  }
}

void Statement::reset() {
  // Both rewinds and drops the bindings, so every parameter must be bound again before the next
  // run or it reads as NULL.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::string Statement::text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  // A NULL column gives an empty string; the length comes from sqlite3_column_bytes, called after
  // the text, so embedded zero bytes are kept.
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
}
std::optional<std::string> Statement::opt_text(int col) const {
  // The optional readers check the column type first, so NULL is told apart from an empty string
  // or zero.
  if (is_null(col)) return std::nullopt;
  return text(col);
}
std::int64_t Statement::integer(int col) const { return sqlite3_column_int64(stmt_, col); }
std::optional<std::int64_t> Statement::opt_integer(int col) const {
  if (is_null(col)) return std::nullopt;
  return integer(col);
}
double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }
std::optional<double> Statement::opt_real(int col) const {
  if (is_null(col)) return std::nullopt;
  return real(col);
}

Db::~Db() { sqlite3_close_v2(conn_); }

Result<Statement> Db::prepare(std::string_view sql) const {
  sqlite3_stmt* stmt = nullptr;
  // Only the first SQL statement in sql is compiled and the tail is ignored; scripts with several
  // statements go through exec instead.
  int rc = sqlite3_prepare_v2(conn_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return fail(sqlite3_errmsg(conn_));
  return Statement(conn_, stmt);
}

Status Db::exec(const char* sql) const {
  char* err = nullptr;
  if (sqlite3_exec(conn_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    // Prefers the message SQLite allocated for this call, and frees it before returning.
    std::string message = err ? err : sqlite3_errmsg(conn_);
    sqlite3_free(err);
    return fail(message);
  }
  return ok_status();
}

Result<std::unique_ptr<Db>> Db::open(const std::filesystem::path& path) {
  if (path.has_parent_path()) {
    std::error_code ec;
    // The parent folder is created first because SQLite does not create missing folders.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return fail(ec.message());
  }
  sqlite3* conn = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &conn,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite may hand back a connection even on failure, so its message is read and the handle
    // closed either way.
    std::string message = conn ? sqlite3_errmsg(conn) : sqlite3_errstr(rc);
    sqlite3_close_v2(conn);
    return fail(message);
  }
  std::unique_ptr<Db> db(new Db(conn));
  sqlite3_extended_result_codes(conn, 1);
  // Waits up to 5000 ms on a locked database before a step fails as busy.
  sqlite3_busy_timeout(conn, 5000);
  {
    // journal_mode answers a row; read it rather than exec so errors surface.
    PV_TRY(auto wal, db->prepare("PRAGMA journal_mode = WAL"));
    PV_TRY(bool row, wal.step());
    (void)row;
  }
  if (auto s = db->exec("PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;"); !s.ok()) return s.failure();
  std::int64_t version = 0;
  {
    PV_TRY(auto q, db->prepare("PRAGMA user_version"));
    PV_TRY(bool row, q.step());
    // With no row the version stays 0, so the schema script runs.
    if (row) version = q.integer(0);
  }
  if (version < 1) {
    if (auto s = db->exec(kSchemaV1); !s.ok()) {
      (void)db->exec("ROLLBACK");
      return s.failure();
    }
  }
  return db;
}

Result<std::uint64_t> mark_streaming_stopped(const Db& db) {
  // The lock is held through the count too, so changes() reports this UPDATE and not another
  // caller's statement.
  auto guard = db.lock();
  PV_TRY(auto stmt, db.prepare("UPDATE messages SET status = 'STOPPED' WHERE status = 'STREAMING'"));
  if (auto s = stmt.run(); !s.ok()) return s.failure();
  return static_cast<std::uint64_t>(db.changes());
}

}  // namespace pv

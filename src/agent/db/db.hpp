#pragma once
// The assistant database: one SQLite connection behind one mutex. Every
// store operation takes `lock()` for its whole run.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace pv {

class Db;

// A prepared statement with typed binds (1-based) and columns (0-based).
class Statement {
 public:
  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind_null(int index);
  Statement& bind(int index, const std::optional<std::string>& text);
  Statement& bind(int index, const std::optional<std::int64_t>& value);
  Statement& bind(int index, const std::optional<double>& value);

  // SQLITE_ROW -> true, SQLITE_DONE -> false, anything else -> failure.
  Result<bool> step();
  // Runs to completion, ignoring rows.
  Status run();
  void reset();

  bool is_null(int col) const;
  std::string text(int col) const;
  std::optional<std::string> opt_text(int col) const;
  std::int64_t integer(int col) const;
  std::optional<std::int64_t> opt_integer(int col) const;
  double real(int col) const;
  std::optional<double> opt_real(int col) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  friend class Db;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

class Db {
 public:
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Opens or creates the file, sets the pragmas and applies schema version 1.
  static Result<std::unique_ptr<Db>> open(const std::filesystem::path& path);

  std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex>(mutex_); }

  // Use only while holding lock().
  Result<Statement> prepare(std::string_view sql) const;
  Status exec(const char* sql) const;
  std::int64_t changes() const { return sqlite3_changes64(conn_); }
  std::string last_error() const { return sqlite3_errmsg(conn_); }
  sqlite3* raw() const { return conn_; }

 private:
  explicit Db(sqlite3* conn) : conn_(conn) {}
  sqlite3* conn_;
  mutable std::mutex mutex_;
};

// Opens the database as start-up needs it.
inline Result<std::unique_ptr<Db>> db_open(const std::filesystem::path& path) { return Db::open(path); }

// Marks replies left "STREAMING" by an earlier run as "STOPPED"; answers the count.
Result<std::uint64_t> mark_streaming_stopped(const Db& db);

}  // namespace pv

#pragma once
// Shared pieces of the store operations: column lists, strict row mapping and
// deferred transactions.
#include <cstdint>
#include <optional>
#include <string>

#include "agent/db/db.hpp"
#include "agent/db/records.hpp"
#include "common/time.hpp"
#include "common/uuid.hpp"

namespace pv::store {

inline constexpr const char* kConversationColumns =
    "id, title, mode, provider, model, system_prompt, workspace, created_at, updated_at, pinned, pinned_at";
inline constexpr const char* kMessageColumns =
    "id, conversation_id, parent_id, variant_index, active, role, content, attachments, reasoning, steps, status, "
    "error_message, model, thinking_ms, ttft_ms, tps, tokens_in, tokens_out, created_at";

inline std::int64_t now() { return static_cast<std::int64_t>(now_ms()); }

// Reads the columns of the current row with the column kinds checked; the
// first mismatch is kept as the row's error.
class RowReader {
 public:
  explicit RowReader(const Statement& stmt) : stmt_(stmt) {}

  std::string text(int col);
  std::optional<std::string> opt_text(int col);
  std::int64_t integer(int col);
  std::optional<std::int64_t> opt_integer(int col);
  std::optional<double> opt_real(int col);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  void mismatch(int col);
  const Statement& stmt_;
  std::string error_;
};

Result<Conversation> row_to_conversation(const Statement& stmt);
Result<Message> row_to_message(const Statement& stmt);
// Columns id, name, content, sort_order, created_at, updated_at.
Result<Preset> row_to_preset(const Statement& stmt);
// Columns id, conversation_id, through_message_id, summary, created_at, updated_at.
Result<Compaction> row_to_compaction(const Statement& stmt);

// A deferred transaction rolled back unless committed.
class Transaction {
 public:
  static Result<Transaction> begin(const Db& db);
  Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Transaction(const Transaction&) = delete;
  ~Transaction();
  Status commit();

 private:
  explicit Transaction(const Db& db) : db_(&db) {}
  const Db* db_;
};

// Runs one statement with its binds already applied by `bind`.
template <class Bind>
Status run_sql(const Db& db, const char* sql, Bind&& bind) {
  PV_TRY(auto stmt, db.prepare(sql));
  bind(stmt);
  return stmt.run();
}

}  // namespace pv::store

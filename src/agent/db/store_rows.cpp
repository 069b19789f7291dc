/*
 * Implements the strict row mapping and the transaction guard declared for the store. RowReader
 * checks each column's SQLite storage class before reading and keeps only the first problem as its
 * error, returning a placeholder so mappers can read every column and test ok() once.
 * row_to_conversation and row_to_message read columns in the order of kConversationColumns and
 * kMessageColumns. Transaction starts with BEGIN DEFERRED and rolls back in its destructor unless
 * commit() has cleared it.
 */
#include "agent/db/store_internal.hpp"
#include "agent/db/text_util.hpp"

namespace pv::store {

namespace {
// SQLITE_NULL and any other code fall through to "Null".
const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}
}  // namespace

void RowReader::mismatch(int col) {
  // Later mismatches are ignored so the message names the first bad column.
  if (!error_.empty()) return;
  const char* name = sqlite3_column_name(stmt_.raw(), col);
  error_ = std::string("Invalid column type ") + type_name(sqlite3_column_type(stmt_.raw(), col)) +
           " at index: " + std::to_string(col) + ", name: " + (name ? name : "");
}

std::string RowReader::text(int col) {
  // There is no coercion: an integer or a NULL in a text column is an error rather than being
  // converted.
  if (sqlite3_column_type(stmt_.raw(), col) != SQLITE_TEXT) {
    mismatch(col);
    return {};
  }
  std::string value = stmt_.text(col);
  // Text written by another program may not be UTF-8; it must not reach a JSON answer.
  if (!is_valid_utf8(value) && error_.empty())
    error_ = "Conversion error from type Text at index: " + std::to_string(col) + ", invalid utf-8 sequence";
  return value;
}

std::optional<std::string> RowReader::opt_text(int col) {
  // Only NULL becomes nullopt; any other non-text kind is still reported as a mismatch.
  if (stmt_.is_null(col)) return std::nullopt;
  return text(col);
}

std::int64_t RowReader::integer(int col) {
  if (sqlite3_column_type(stmt_.raw(), col) != SQLITE_INTEGER) {
    mismatch(col);
    return 0;
  }
  return stmt_.integer(col);
}

std::optional<std::int64_t> RowReader::opt_integer(int col) {
  if (stmt_.is_null(col)) return std::nullopt;
  return integer(col);
}

std::optional<double> RowReader::opt_real(int col) {
  const int type = sqlite3_column_type(stmt_.raw(), col);
  if (type == SQLITE_NULL) return std::nullopt;
  // Both FLOAT and INTEGER values are accepted; any other non-NULL kind is a mismatch.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
    mismatch(col);
    return std::nullopt;
  }
  return stmt_.real(col);
}

Result<Conversation> row_to_conversation(const Statement& stmt) {
  RowReader r(stmt);
  Conversation c;
  c.id = r.text(0);
  c.title = r.text(1);
  c.mode = r.text(2);
  c.provider = r.text(3);
  c.model = r.text(4);
  c.system_prompt = r.opt_text(5);
  c.workspace = r.opt_text(6);
  c.created_at = r.integer(7);
  c.updated_at = r.integer(8);
  // Any nonzero value means pinned.
  c.pinned = r.integer(9) != 0;
  c.pinned_at = r.opt_integer(10);
  if (!r.ok()) return fail(r.error());
  return c;
}

Result<Message> row_to_message(const Statement& stmt) {
  RowReader r(stmt);
  Message m;
  m.id = r.text(0);
  m.conversation_id = r.text(1);
  m.parent_id = r.text(2);
  m.variant_index = r.integer(3);
  m.active = r.integer(4) != 0;
  m.role = r.text(5);
  m.content = r.text(6);
  m.attachments = r.opt_text(7);
  m.reasoning = r.opt_text(8);
  m.steps = r.opt_text(9);
  m.status = r.text(10);
  m.error_message = r.opt_text(11);
  m.model = r.opt_text(12);
  m.thinking_ms = r.opt_integer(13);
  m.ttft_ms = r.opt_integer(14);
  m.tps = r.opt_real(15);
  m.tokens_in = r.opt_integer(16);
  m.tokens_out = r.opt_integer(17);
  m.created_at = r.integer(18);
  if (!r.ok()) return fail(r.error());
  return m;
}

Result<Transaction> Transaction::begin(const Db& db) {
  if (auto s = db.exec("BEGIN DEFERRED"); !s.ok()) return s.failure();
  return Transaction(db);
}

Transaction::~Transaction() {
  // A destructor cannot report failure, so the ROLLBACK result is dropped.
  if (db_) (void)db_->exec("ROLLBACK");
}

Status Transaction::commit() {
  // db_ is cleared first so the destructor never issues a second ROLLBACK, whether COMMIT succeeds
  // or not. On failure the rollback is done explicitly here.
  const Db* db = db_;
  db_ = nullptr;
  if (auto s = db->exec("COMMIT"); !s.ok()) {
    (void)db->exec("ROLLBACK");
    return s;
  }
  return ok_status();
}

}  // namespace pv::store

/*
 * Keeps one summary per conversation. It records the id of the message it covers up to and its
 * summary text. Reads take the newest row by updated_at. Saving upserts that row, reusing its id
 * and created_at, and delete removes every row of the conversation.
 */
#include "agent/db/store.hpp"
#include "agent/db/store_internal.hpp"

namespace pv::store {

namespace {
// The caller must hold the lock. When several rows exist for a conversation, only the one updated
// last is returned.
Result<std::optional<Compaction>> current_locked(const Db& db, const std::string& conversation_id) {
  PV_TRY(auto stmt, db.prepare("SELECT id, conversation_id, through_message_id, summary, created_at, updated_at "
                               "FROM compactions WHERE conversation_id = ?1 ORDER BY updated_at DESC LIMIT 1"));
  stmt.bind(1, std::string_view(conversation_id));
  PV_TRY(bool row, stmt.step());
  if (!row) return std::optional<Compaction>();
  PV_TRY(auto c, row_to_compaction(stmt));
  return std::optional<Compaction>(std::move(c));
}
}  // namespace

Result<Compaction> row_to_compaction(const Statement& stmt) {
  RowReader r(stmt);
  Compaction c;
  c.id = r.text(0);
  c.conversation_id = r.text(1);
  c.through_message_id = r.text(2);
  c.summary = r.text(3);
  c.created_at = r.integer(4);
  c.updated_at = r.integer(5);
  // RowReader collects any column error, so one check after all six reads covers them all.
  if (!r.ok()) return fail(r.error());
  return c;
}

Result<std::optional<Compaction>> get_compaction(const Db& db, const std::string& conversation_id) {
  auto guard = db.lock();
  return current_locked(db, conversation_id);
}

Result<Compaction> save_compaction(const Db& db, const std::string& conversation_id,
                                   const std::string& through_message_id, const std::string& summary) {
  auto guard = db.lock();
  const std::int64_t t = now();
  PV_TRY(auto current, current_locked(db, conversation_id));
  Compaction c;
  // The existing id makes the INSERT hit ON CONFLICT(id) and update that row. A new uuid makes it
  // insert a first row.
  c.id = current ? current->id : new_uuid();
  c.created_at = current ? current->created_at : t;
  c.conversation_id = conversation_id;
  c.through_message_id = through_message_id;
  c.summary = summary;
  c.updated_at = t;
  // The conflict branch rewrites the message id, summary and updated_at but not created_at, so the
  // first save time is kept.
  if (auto s = run_sql(db,
                       "INSERT INTO compactions (id, conversation_id, through_message_id, summary, created_at, updated_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(id) DO UPDATE SET "
                       "through_message_id = excluded.through_message_id, summary = excluded.summary, "
                       "updated_at = excluded.updated_at",
                       [&](Statement& st) {
                         st.bind(1, std::string_view(c.id)).bind(2, std::string_view(c.conversation_id));
                         st.bind(3, std::string_view(c.through_message_id)).bind(4, std::string_view(c.summary));
                         st.bind(5, c.created_at).bind(6, c.updated_at);
                       });
      !s.ok())
    return s.failure();
  return c;
}

Status delete_compaction(const Db& db, const std::string& conversation_id) {
  auto guard = db.lock();
  // Deletes all rows of the conversation, not only the current one.
  return run_sql(db, "DELETE FROM compactions WHERE conversation_id = ?1",
                 [&](Statement& st) { st.bind(1, std::string_view(conversation_id)); });
}

}  // namespace pv::store

/*
 * Stores a conversation's message tree. Each message names a parent_id, with "" as the parent of
 * roots, and siblings under one parent are variants numbered by variant_index. append_message adds
 * a variant and makes it the only active sibling inside one transaction. set_active_variant moves
 * the active flag among siblings. delete_subtree removes a message with all its descendants and,
 * if it was active, activates the highest-numbered remaining sibling. update_message overlays
 * patch fields on the stored row.
 */
#include "agent/db/store.hpp"
#include "agent/db/store_internal.hpp"

namespace pv::store {

Result<std::vector<Message>> load_messages(const Db& db, const std::string& conversation_id) {
  auto guard = db.lock();
  // Variants sharing a timestamp come out in variant_index order. Inactive variants are included,
  // so callers see the whole tree, not one path through it.
  PV_TRY(auto stmt, db.prepare(std::string("SELECT ") + kMessageColumns +
                               " FROM messages WHERE conversation_id = ?1 ORDER BY created_at, variant_index"));
  stmt.bind(1, std::string_view(conversation_id));
  std::vector<Message> out;
  for (;;) {
    PV_TRY(bool row, stmt.step());
    if (!row) break;
    PV_TRY(auto m, row_to_message(stmt));
    out.push_back(std::move(m));
  }
  return out;
}

Result<Message> append_message(const Db& db, const NewMessage& input) {
  auto guard = db.lock();
  // One transaction: a failed insert must not leave the siblings deactivated.
  PV_TRY(auto tx, Transaction::begin(db));
  // The new index is one past the highest existing sibling index, and MAX is NULL with no
  // siblings, giving 0. For example, siblings 0, 1 and 3 give 4; gaps left by deleted variants are
  // never reused.
  std::int64_t next = 0;
  {
    PV_TRY(auto stmt, db.prepare("SELECT MAX(variant_index) FROM messages WHERE conversation_id = ?1 AND parent_id = ?2"));
    stmt.bind(1, std::string_view(input.conversation_id)).bind(2, std::string_view(input.parent_id));
    PV_TRY(bool row, stmt.step());
    if (row && !stmt.is_null(0)) next = stmt.integer(0) + 1;
  }
  // A supplied created_at is used both for the new row and as the conversation's updated_at below.
  const std::int64_t t = input.created_at ? *input.created_at : now();
  // Clearing every sibling first and then inserting the new row with active = 1 leaves exactly the
  // new message active under this parent. Any early return leaves tx uncommitted, so its
  // destructor rolls back the deactivation.
  if (auto s = run_sql(db, "UPDATE messages SET active = 0 WHERE conversation_id = ?1 AND parent_id = ?2",
                       [&](Statement& st) {
                         st.bind(1, std::string_view(input.conversation_id)).bind(2, std::string_view(input.parent_id));
                       });
      !s.ok())
    return s.failure();

  Message m;
  // An empty id would be the parent of every root; it is never stored.
  m.id = input.id && !input.id->empty() ? *input.id : new_uuid();
  m.conversation_id = input.conversation_id;
  m.parent_id = input.parent_id;
  m.variant_index = next;
  m.active = true;
  m.role = input.role;
  m.content = input.content;
  m.attachments = input.attachments;
  m.reasoning = input.reasoning;
  m.steps = input.steps;
  // A missing status is stored as "DONE".
  m.status = input.status ? *input.status : "DONE";
  m.model = input.model;
  m.created_at = t;
  // error_message is written as NULL, and the timing and token columns are not set here;
  // update_message fills them later.
  if (auto s = run_sql(db,
                       "INSERT INTO messages (id, conversation_id, parent_id, variant_index, active, role, content, "
                       "attachments, reasoning, steps, status, error_message, model, created_at) "
                       "VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, ?7, ?8, ?9, ?10, NULL, ?11, ?12)",
                       [&](Statement& st) {
                         st.bind(1, std::string_view(m.id)).bind(2, std::string_view(m.conversation_id));
                         st.bind(3, std::string_view(m.parent_id)).bind(4, m.variant_index);
                         st.bind(5, std::string_view(m.role)).bind(6, std::string_view(m.content));
                         st.bind(7, m.attachments).bind(8, m.reasoning).bind(9, m.steps);
                         st.bind(10, std::string_view(m.status)).bind(11, m.model).bind(12, m.created_at);
                       });
      !s.ok())
    return s.failure();
  // Bumping the conversation's updated_at moves it forward in the updated_at DESC orderings used
  // by search.
  if (auto s = run_sql(db, "UPDATE conversations SET updated_at = ?1 WHERE id = ?2",
                       [&](Statement& st) { st.bind(1, t).bind(2, std::string_view(m.conversation_id)); });
      !s.ok())
    return s.failure();
  // A failed commit is reported as the result, and the transaction object no longer rolls back on
  // destruction.
  if (auto s = tx.commit(); !s.ok()) return s.failure();
  // The returned Message mirrors the inserted values; fields the INSERT does not set keep their
  // default values in m.
  return m;
}

// Reads the full row, copies only the patch fields that are present, then writes every column back
// while the Db lock is held. Because only engaged patch fields are copied, this path never turns a
// stored value back into NULL.
Status update_message(const Db& db, const std::string& id, const MessagePatch& patch) {
  auto guard = db.lock();
  Message m;
  {
    PV_TRY(auto stmt, db.prepare(std::string("SELECT ") + kMessageColumns + " FROM messages WHERE id = ?1"));
    stmt.bind(1, std::string_view(id));
    PV_TRY(bool row, stmt.step());
    // An unknown id is a successful no-op.
    if (!row) return ok_status();
    PV_TRY(m, row_to_message(stmt));
  }
  if (patch.content) m.content = *patch.content;
  if (patch.reasoning) m.reasoning = patch.reasoning;
  if (patch.steps) m.steps = patch.steps;
  if (patch.attachments) m.attachments = patch.attachments;
  if (patch.status) m.status = *patch.status;
  if (patch.error_message) m.error_message = patch.error_message;
  if (patch.model) m.model = patch.model;
  if (patch.thinking_ms) m.thinking_ms = patch.thinking_ms;
  if (patch.ttft_ms) m.ttft_ms = patch.ttft_ms;
  if (patch.tps) m.tps = patch.tps;
  if (patch.tokens_in) m.tokens_in = patch.tokens_in;
  if (patch.tokens_out) m.tokens_out = patch.tokens_out;
  return run_sql(db,
                 "UPDATE messages SET content = ?1, reasoning = ?2, steps = ?3, attachments = ?4, status = ?5, "
                 "error_message = ?6, model = ?7, thinking_ms = ?8, ttft_ms = ?9, tps = ?10, tokens_in = ?11, "
                 "tokens_out = ?12 WHERE id = ?13",
                 [&](Statement& st) {
                   st.bind(1, std::string_view(m.content)).bind(2, m.reasoning).bind(3, m.steps);
                   st.bind(4, m.attachments).bind(5, std::string_view(m.status)).bind(6, m.error_message);
                   st.bind(7, m.model).bind(8, m.thinking_ms).bind(9, m.ttft_ms).bind(10, m.tps);
                   st.bind(11, m.tokens_in).bind(12, m.tokens_out).bind(13, std::string_view(id));
                 });
}

// In one statement the named message becomes active and every other sibling inactive. If
// message_id is not among the siblings, all of them end up inactive.
Status set_active_variant(const Db& db, const std::string& conversation_id, const std::string& parent_id,
                          const std::string& message_id) {
  auto guard = db.lock();
  return run_sql(db,
                 "UPDATE messages SET active = CASE WHEN id = ?3 THEN 1 ELSE 0 END "
                 "WHERE conversation_id = ?1 AND parent_id = ?2",
                 [&](Statement& st) {
                   st.bind(1, std::string_view(conversation_id)).bind(2, std::string_view(parent_id));
                   st.bind(3, std::string_view(message_id));
                 });
}

// The parent and active flag are read before deletion because the row is gone afterwards. An
// unknown id succeeds without changes.
Status delete_subtree(const Db& db, const std::string& message_id) {
  auto guard = db.lock();
  std::string conversation_id, parent_id;
  bool was_active = false;
  {
    PV_TRY(auto stmt, db.prepare("SELECT conversation_id, parent_id, active FROM messages WHERE id = ?1"));
    stmt.bind(1, std::string_view(message_id));
    PV_TRY(bool row, stmt.step());
    if (!row) return ok_status();
    RowReader r(stmt);
    conversation_id = r.text(0);
    parent_id = r.text(1);
    was_active = r.integer(2) != 0;
    if (!r.ok()) return fail(r.error());
  }
  // UNION ends a cycle of parent links; "" is the parent of every root and is
  // never descended from.
  if (auto s = run_sql(db,
                       "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION SELECT m.id FROM messages m "
                       "JOIN subtree ON m.parent_id = subtree.id WHERE subtree.id <> '') "
                       "DELETE FROM messages WHERE id IN (SELECT id FROM subtree)",
                       [&](Statement& st) { st.bind(1, std::string_view(message_id)); });
      !s.ok())
    return s;
  // Only deleting the active variant requires a replacement. The highest remaining variant_index
  // is chosen, and if no sibling is left the UPDATE matches nothing.
  if (!was_active) return ok_status();
  return run_sql(db,
                 "UPDATE messages SET active = 1 WHERE id = (SELECT id FROM messages WHERE conversation_id = ?1 "
                 "AND parent_id = ?2 ORDER BY variant_index DESC LIMIT 1)",
                 [&](Statement& st) {
                   st.bind(1, std::string_view(conversation_id)).bind(2, std::string_view(parent_id));
                 });
}

}  // namespace pv::store

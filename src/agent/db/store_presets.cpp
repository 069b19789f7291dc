/*
 * Manages presets, which are named text entries with a sort order, and each conversation's ordered
 * list of preset ids with an enabled flag. save_preset upserts and then reads the row back, so the
 * caller gets the stored creation time. set_conversation_presets replaces a conversation's whole
 * list inside one transaction. Every function takes the Db lock first.
 */
#include "agent/db/store.hpp"
#include "agent/db/store_internal.hpp"

namespace pv::store {

// Expects the column order id, name, content, sort_order, created_at, updated_at; the first kind
// mismatch fails the row.
Result<Preset> row_to_preset(const Statement& stmt) {
  RowReader r(stmt);
  Preset p;
  p.id = r.text(0);
  p.name = r.text(1);
  p.content = r.text(2);
  p.sort_order = r.integer(3);
  p.created_at = r.integer(4);
  p.updated_at = r.integer(5);
  if (!r.ok()) return fail(r.error());
  return p;
}

Result<std::vector<Preset>> list_presets(const Db& db) {
  auto guard = db.lock();
  // Presets with equal sort_order fall back to creation order.
  PV_TRY(auto stmt, db.prepare("SELECT id, name, content, sort_order, created_at, updated_at FROM presets "
                               "ORDER BY sort_order, created_at"));
  std::vector<Preset> out;
  for (;;) {
    PV_TRY(bool row, stmt.step());
    if (!row) break;
    PV_TRY(auto p, row_to_preset(stmt));
    out.push_back(std::move(p));
  }
  return out;
}

Result<Preset> save_preset(const Db& db, const std::optional<std::string>& id, const std::string& name,
                           const std::string& content, std::int64_t sort_order) {
  auto guard = db.lock();
  const std::int64_t t = now();
  // Without an id a fresh uuid creates a new preset. With an id, an existing row of that id is
  // updated in place.
  const std::string key = id ? *id : new_uuid();
  // ?5 fills both timestamps on insert. The conflict branch leaves created_at out of its SET list,
  // so an update keeps the original creation time.
  if (auto s = run_sql(db,
                       "INSERT INTO presets (id, name, content, sort_order, created_at, updated_at) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?5) ON CONFLICT(id) DO UPDATE SET name = excluded.name, "
                       "content = excluded.content, sort_order = excluded.sort_order, updated_at = excluded.updated_at",
                       [&](Statement& st) {
                         st.bind(1, std::string_view(key)).bind(2, std::string_view(name));
                         st.bind(3, std::string_view(content)).bind(4, sort_order).bind(5, t);
                       });
      !s.ok())
    return s.failure();
  // The read-back returns the stored created_at, which on an update is older than t.
  PV_TRY(auto stmt, db.prepare("SELECT id, name, content, sort_order, created_at, updated_at FROM presets WHERE id = ?1"));
  stmt.bind(1, std::string_view(key));
  PV_TRY(bool row, stmt.step());
  if (!row) return fail("Query returned no rows");
  return row_to_preset(stmt);
}

Status delete_preset(const Db& db, const std::string& id) {
  auto guard = db.lock();
  return run_sql(db, "DELETE FROM presets WHERE id = ?1", [&](Statement& st) { st.bind(1, std::string_view(id)); });
}

Result<std::vector<ConversationPreset>> get_conversation_presets(const Db& db, const std::string& conversation_id) {
  auto guard = db.lock();
  PV_TRY(auto stmt, db.prepare("SELECT preset_id, sort_order, enabled FROM conversation_presets "
                               "WHERE conversation_id = ?1 ORDER BY sort_order"));
  stmt.bind(1, std::string_view(conversation_id));
  std::vector<ConversationPreset> out;
  for (;;) {
    PV_TRY(bool row, stmt.step());
    if (!row) break;
    RowReader r(stmt);
    ConversationPreset p;
    p.preset_id = r.text(0);
    p.sort_order = r.integer(1);
    // Any nonzero stored value reads as enabled.
    p.enabled = r.integer(2) != 0;
    if (!r.ok()) return fail(r.error());
    out.push_back(std::move(p));
  }
  return out;
}

Status set_conversation_presets(const Db& db, const std::string& conversation_id,
                                const std::vector<ConversationPreset>& entries) {
  auto guard = db.lock();
  // The delete and every insert share the transaction. Returning early on any failure lets the
  // destructor roll back, so the previous list survives intact.
  PV_TRY(auto tx, Transaction::begin(db));
  if (auto s = run_sql(db, "DELETE FROM conversation_presets WHERE conversation_id = ?1",
                       [&](Statement& st) { st.bind(1, std::string_view(conversation_id)); });
      !s.ok())
    return s;
  PV_TRY(auto insert, db.prepare("INSERT INTO conversation_presets (conversation_id, preset_id, sort_order, enabled) "
                                 "VALUES (?1, ?2, ?3, ?4)"));
  for (const auto& e : entries) {
    // The one prepared INSERT is reset before each rebinding so it can run again.
    insert.reset();
    insert.bind(1, std::string_view(conversation_id)).bind(2, std::string_view(e.preset_id));
    // The flag is stored as integer 0 or 1.
    insert.bind(3, e.sort_order).bind(4, std::int64_t{e.enabled ? 1 : 0});
    if (auto s = insert.run(); !s.ok()) return s;
  }
  return tx.commit();
}

}  // namespace pv::store

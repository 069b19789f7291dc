/*
 * Keeps a single settings value as one key/value row under kSettingsKey and appends tool-call
 * audit records. get_settings returns an empty optional until something has been saved, and
 * save_settings upserts, so each save overwrites the previous value. Each function takes the Db
 * lock for its statement.
 */
#include "agent/db/store.hpp"
#include "agent/db/store_internal.hpp"

namespace pv::store {

Result<std::optional<std::string>> get_settings(const Db& db) {
  auto guard = db.lock();
  PV_TRY(auto stmt, db.prepare("SELECT value FROM settings WHERE key = ?1"));
  stmt.bind(1, std::string_view(kSettingsKey));
  PV_TRY(bool row, stmt.step());
  if (!row) return std::optional<std::string>();
  RowReader r(stmt);
  std::string value = r.text(0);
  // A value stored with a non-text kind or invalid UTF-8 is an error rather than an empty result.
  if (!r.ok()) return fail(r.error());
  return std::optional<std::string>(std::move(value));
}

Status save_settings(const Db& db, const std::string& value) {
  auto guard = db.lock();
  return run_sql(db,
                 "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                 [&](Statement& st) { st.bind(1, std::string_view(kSettingsKey)).bind(2, std::string_view(value)); });
}

// Each call inserts a new row with a fresh uuid and the current time; the ok flag is stored as
// integer 0 or 1.
Status insert_tool_audit(const Db& db, const std::string& conversation_id, const std::string& tool,
                         const std::string& args, bool ok, std::int64_t duration_ms) {
  auto guard = db.lock();
  return run_sql(db,
                 "INSERT INTO tool_audit (id, conversation_id, tool, args, ok, duration_ms, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 [&](Statement& st) {
                   st.bind(1, std::string_view(new_uuid())).bind(2, std::string_view(conversation_id));
                   st.bind(3, std::string_view(tool)).bind(4, std::string_view(args));
                   st.bind(5, std::int64_t{ok ? 1 : 0}).bind(6, duration_ms).bind(7, now());
                 });
}

}  // namespace pv::store

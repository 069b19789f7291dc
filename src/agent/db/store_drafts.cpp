/*
 * Keeps at most one draft row per conversation. save_draft either upserts that row or deletes it.
 * get_draft and list_drafts read rows back through the strict RowReader mapping. clear_draft_title
 * nulls only the title. Each public function holds the Db lock for its whole run.
 */
#include "agent/db/store.hpp"
#include "agent/db/store_internal.hpp"
#include "agent/db/text_util.hpp"

namespace pv::store {

namespace {
// Column indexes 0 to 3 must match the SELECT lists in get_draft and list_drafts. A kind mismatch
// in any column fails the whole row instead of yielding a partly filled Draft.
Result<Draft> row_to_draft(const Statement& stmt) {
  RowReader r(stmt);
  Draft d;
  d.conversation_id = r.text(0);
  d.text = r.text(1);
  d.updated_at = r.integer(2);
  d.title = r.opt_text(3);
  if (!r.ok()) return fail(r.error());
  return d;
}
}  // namespace

Status save_draft(const Db& db, const std::string& conversation_id, const std::string& text,
                  const std::optional<std::string>& title) {
  // cut_chars counts characters by UTF-8 lead bytes, so the cut never splits a multi-byte
  // sequence.
  const std::string_view cut = cut_chars(text, kDraftMaxChars);
  auto guard = db.lock();
  // With no text left and no title that has non-white-space content, the row is removed rather
  // than kept as an empty draft. A blank title sent with non-empty text is stored as given.
  if (cut.empty() && (!title || is_blank(*title))) {
    return run_sql(db, "DELETE FROM drafts WHERE conversation_id = ?1",
                   [&](Statement& st) { st.bind(1, std::string_view(conversation_id)); });
  }
  // On conflict a NULL title keeps the stored one through COALESCE, so saving text alone does not
  // erase the title. clear_draft_title is the only path here that drops it.
  return run_sql(db,
                 "INSERT INTO drafts (conversation_id, text, updated_at, title) VALUES (?1, ?2, ?3, ?4) "
                 "ON CONFLICT(conversation_id) DO UPDATE SET text = excluded.text, updated_at = excluded.updated_at, "
                 "title = COALESCE(excluded.title, drafts.title)",
                 [&](Statement& st) {
                   st.bind(1, std::string_view(conversation_id)).bind(2, cut).bind(3, now()).bind(4, title);
                 });
}

Result<std::optional<Draft>> get_draft(const Db& db, const std::string& conversation_id) {
  auto guard = db.lock();
  PV_TRY(auto stmt, db.prepare("SELECT conversation_id, text, updated_at, title FROM drafts WHERE conversation_id = ?1"));
  stmt.bind(1, std::string_view(conversation_id));
  PV_TRY(bool row, stmt.step());
  // A conversation without a draft gives an empty optional, not an error.
  if (!row) return std::optional<Draft>();
  PV_TRY(auto d, row_to_draft(stmt));
  return std::optional<Draft>(std::move(d));
}

Result<std::vector<Draft>> list_drafts(const Db& db) {
  auto guard = db.lock();
  // Most recently saved drafts come first.
  PV_TRY(auto stmt, db.prepare("SELECT conversation_id, text, updated_at, title FROM drafts ORDER BY updated_at DESC"));
  std::vector<Draft> out;
  for (;;) {
    PV_TRY(bool row, stmt.step());
    if (!row) break;
    PV_TRY(auto d, row_to_draft(stmt));
    out.push_back(std::move(d));
  }
  return out;
}

// Text and updated_at stay untouched. An unknown conversation_id changes no rows and still
// succeeds.
Status clear_draft_title(const Db& db, const std::string& conversation_id) {
  auto guard = db.lock();
  return run_sql(db, "UPDATE drafts SET title = NULL WHERE conversation_id = ?1",
                 [&](Statement& st) { st.bind(1, std::string_view(conversation_id)); });
}

}  // namespace pv::store

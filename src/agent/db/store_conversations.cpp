/*
 * Creates, reads, updates, deletes and forks conversation rows. Every public function takes the
 * database lock. Shared helpers such as find_locked and insert_conversation expect the caller to
 * hold it already. Forking copies the active message path up to a chosen message into a new
 * conversation, along with its preset selection, in one transaction.
 */
#include <unordered_map>
#include <unordered_set>

#include "agent/db/store.hpp"
#include "agent/db/store_internal.hpp"
#include "agent/db/text_util.hpp"

namespace pv::store {

namespace {

constexpr const char* kDefaultTitle = "新对话";

// Caller holds the lock. An unknown id yields an empty optional rather than an error.
Result<std::optional<Conversation>> find_locked(const Db& db, const std::string& id) {
  PV_TRY(auto stmt, db.prepare(std::string("SELECT ") + kConversationColumns + " FROM conversations WHERE id = ?1"));
  stmt.bind(1, std::string_view(id));
  PV_TRY(bool row, stmt.step());
  if (!row) return std::optional<Conversation>();
  PV_TRY(auto c, row_to_conversation(stmt));
  return std::optional<Conversation>(std::move(c));
}

Status insert_conversation(const Db& db, const Conversation& c) {
  return run_sql(db,
                 "INSERT INTO conversations (id, title, mode, provider, model, system_prompt, workspace, "
                 "created_at, updated_at, pinned, pinned_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                 [&](Statement& s) {
                   s.bind(1, std::string_view(c.id)).bind(2, std::string_view(c.title));
                   s.bind(3, std::string_view(c.mode)).bind(4, std::string_view(c.provider));
                   s.bind(5, std::string_view(c.model)).bind(6, c.system_prompt).bind(7, c.workspace);
                   s.bind(8, c.created_at).bind(9, c.updated_at);
                   s.bind(10, std::int64_t{c.pinned ? 1 : 0}).bind(11, c.pinned_at);
                 });
}

}  // namespace

Result<std::vector<Conversation>> list_conversations(const Db& db) {
  auto guard = db.lock();
  // Pinned conversations come first, most recently pinned first. Unpinned rows have a NULL
  // pinned_at, which is treated as 0, so they sort by updated_at alone.
  PV_TRY(auto stmt, db.prepare(std::string("SELECT ") + kConversationColumns +
                               " FROM conversations ORDER BY pinned DESC, COALESCE(pinned_at, 0) DESC, "
                               "updated_at DESC"));
  std::vector<Conversation> out;
  for (;;) {
    PV_TRY(bool row, stmt.step());
    if (!row) break;
    PV_TRY(auto c, row_to_conversation(stmt));
    out.push_back(std::move(c));
  }
  return out;
}

Result<std::optional<Conversation>> find_conversation(const Db& db, const std::string& id) {
  auto guard = db.lock();
  return find_locked(db, id);
}

Result<Conversation> create_conversation(const Db& db, const NewConversation& input) {
  auto guard = db.lock();
  Conversation c;
  c.created_at = c.updated_at = now();
  c.id = new_uuid();
  // A missing or blank title falls back to the default title.
  c.title = input.title && !is_blank(*input.title) ? *input.title : kDefaultTitle;
  c.mode = input.mode;
  c.provider = input.provider;
  c.model = input.model;
  c.system_prompt = input.system_prompt;
  c.workspace = input.workspace;
  if (auto s = insert_conversation(db, c); !s.ok()) return s.failure();
  return c;
}

Result<std::optional<Conversation>> update_conversation(const Db& db, const std::string& id,
                                                        const ConversationPatch& patch) {
  {
    auto guard = db.lock();
    const std::int64_t t = now();
    // An unknown id returns an empty optional without writing anything.
    PV_TRY(auto stored, find_locked(db, id));
    if (!stored) return std::optional<Conversation>();
    Conversation c = std::move(*stored);
    if (patch.title) c.title = *patch.title;
    if (patch.mode) c.mode = *patch.mode;
    if (patch.provider) c.provider = *patch.provider;
    if (patch.model) c.model = *patch.model;
    if (patch.system_prompt) c.system_prompt = patch.system_prompt;
    if (patch.workspace) c.workspace = patch.workspace;
    if (patch.pinned) c.pinned = *patch.pinned;
    // Pinning keeps an earlier pinned_at if there is one, so re-pinning an already pinned
    // conversation does not move it in the list. Unpinning always clears pinned_at.
    if (c.pinned) {
      if (!c.pinned_at) c.pinned_at = t;
    } else {
      c.pinned_at.reset();
    }
    auto s = run_sql(db,
                     "UPDATE conversations SET title = ?1, mode = ?2, provider = ?3, model = ?4, system_prompt = ?5, "
                     "workspace = ?6, pinned = ?7, pinned_at = ?8, updated_at = ?9 WHERE id = ?10",
                     [&](Statement& st) {
                       st.bind(1, std::string_view(c.title)).bind(2, std::string_view(c.mode));
                       st.bind(3, std::string_view(c.provider)).bind(4, std::string_view(c.model));
                       st.bind(5, c.system_prompt).bind(6, c.workspace);
                       st.bind(7, std::int64_t{c.pinned ? 1 : 0}).bind(8, c.pinned_at).bind(9, t);
                       st.bind(10, std::string_view(id));
                     });
    if (!s.ok()) return s.failure();
  }
  // The final read takes the lock anew (std::mutex is not recursive).
  return find_conversation(db, id);
}

Status delete_conversation(const Db& db, const std::string& id) {
  auto guard = db.lock();
  if (auto s = run_sql(db, "DELETE FROM conversations WHERE id = ?1",
                       [&](Statement& st) { st.bind(1, std::string_view(id)); });
      !s.ok())
    return s;
  // Runs only if the conversation delete succeeded. The first failure is returned as it is.
  return run_sql(db, "DELETE FROM drafts WHERE conversation_id = ?1",
                 [&](Statement& st) { st.bind(1, std::string_view(id)); });
}

Status touch_conversation(const Db& db, const std::string& id) {
  auto guard = db.lock();
  return run_sql(db, "UPDATE conversations SET updated_at = ?1 WHERE id = ?2",
                 [&](Statement& st) { st.bind(1, now()).bind(2, std::string_view(id)); });
}

Result<std::optional<Conversation>> fork_conversation(const Db& db, const std::string& conversation_id,
                                                      const std::string& message_id,
                                                      const std::optional<std::string>& title) {
  auto guard = db.lock();
  PV_TRY(auto source, find_locked(db, conversation_id));
  if (!source) return std::optional<Conversation>();

  std::vector<Message> messages;
  {
    // Ordered by created_at and then variant_index, so the first active child recorded for each
    // parent is the earliest one.
    PV_TRY(auto stmt, db.prepare(std::string("SELECT ") + kMessageColumns +
                                 " FROM messages WHERE conversation_id = ?1 ORDER BY created_at, variant_index"));
    stmt.bind(1, std::string_view(conversation_id));
    for (;;) {
      PV_TRY(bool row, stmt.step());
      if (!row) break;
      PV_TRY(auto m, row_to_message(stmt));
      messages.push_back(std::move(m));
    }
  }

  // The active path from the root; a repeated id (a cycle) ends the walk.
  std::unordered_map<std::string, const Message*> first_active_child;
  // try_emplace keeps the first active message per parent_id, and a root has an empty parent_id,
  // which the walk below starts from.
  for (const auto& m : messages)
    if (m.active) first_active_child.try_emplace(m.parent_id, &m);
  std::vector<const Message*> path;
  std::unordered_set<std::string> taken;
  std::string parent;
  for (;;) {
    auto found = first_active_child.find(parent);
    const Message* next = found == first_active_child.end() ? nullptr : found->second;
    // The walk stops at a message with no active child, or at an id already taken. A cycle
    // therefore ends the path instead of looping.
    if (!next || !taken.insert(next->id).second) break;
    path.push_back(next);
    parent = next->id;
  }
  std::size_t end = 0;
  while (end < path.size() && path[end]->id != message_id) ++end;
  // A message_id that is not on the active path, or not in this conversation at all, gives an
  // empty optional and creates nothing.
  if (end == path.size()) return std::optional<Conversation>();

  const std::int64_t t = now();
  Conversation c;
  c.id = new_uuid();
  c.title = title && !is_blank(*title) ? *title : source->title + " · 分支";
  c.mode = source->mode;
  c.provider = source->provider;
  c.model = source->model;
  c.system_prompt = source->system_prompt;
  c.workspace = source->workspace;
  c.created_at = c.updated_at = t;

  // The reads above run under the lock alone. Only the writes from here to the commit are in the
  // transaction.
  PV_TRY(auto tx, Transaction::begin(db));
  if (auto s = insert_conversation(db, c); !s.ok()) return s.failure();
  std::string previous;
  // end is inclusive. For a path A→B→C forked at B, end is 1, so copies of A and B are made, and
  // B's copy has A's new id as its parent.
  for (std::size_t i = 0; i <= end; ++i) {
    const Message& m = *path[i];
    const std::string id = new_uuid();
    auto s = run_sql(db,
                     "INSERT INTO messages (id, conversation_id, parent_id, variant_index, active, role, content, "
                     "attachments, reasoning, steps, status, error_message, model, thinking_ms, ttft_ms, tps, "
                     "tokens_in, tokens_out, created_at) VALUES (?1, ?2, ?3, 0, 1, ?4, ?5, ?6, ?7, ?8, 'DONE', NULL, "
                     "?9, ?10, ?11, ?12, ?13, ?14, ?15)",
                     [&](Statement& st) {
                       st.bind(1, std::string_view(id)).bind(2, std::string_view(c.id));
                       st.bind(3, std::string_view(previous)).bind(4, std::string_view(m.role));
                       st.bind(5, std::string_view(m.content)).bind(6, m.attachments).bind(7, m.reasoning);
                       st.bind(8, m.steps).bind(9, m.model).bind(10, m.thinking_ms).bind(11, m.ttft_ms);
                       st.bind(12, m.tps).bind(13, m.tokens_in).bind(14, m.tokens_out);
                       // Copies get variant_index 0, are active, have status DONE and no error,
                       // and take created_at t + i so they stay in path order.
                       st.bind(15, t + static_cast<std::int64_t>(i));
                     });
    if (!s.ok()) return s.failure();
    previous = id;
  }
  // Copies the source's preset selection, with its order and enabled flags, onto the new
  // conversation id.
  if (auto s = run_sql(db,
                       "INSERT INTO conversation_presets (conversation_id, preset_id, sort_order, enabled) "
                       "SELECT ?1, preset_id, sort_order, enabled FROM conversation_presets WHERE conversation_id = ?2",
                       [&](Statement& st) { st.bind(1, std::string_view(c.id)).bind(2, std::string_view(conversation_id)); });
      !s.ok())
    return s.failure();
  if (auto s = tx.commit(); !s.ok()) return s.failure();
  return std::optional<Conversation>(std::move(c));
}

}  // namespace pv::store

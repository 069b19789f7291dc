/*
 * Imports a document shaped as {"conversations": [{name or title, messages: [{role, content}]}]}.
 * Each conversation becomes a new row under a fresh id, using the given provider and model, and
 * its messages form a single active chain. Everything runs in one transaction under the database
 * lock.
 */
#include "agent/db/store.hpp"
#include "agent/db/store_internal.hpp"
#include "agent/db/text_util.hpp"

namespace pv::store {

Result<ImportStats> import_chatbox(const Db& db, const SortedJson& doc, const std::string& provider,
                                   const std::string& model) {
  auto guard = db.lock();
  PV_TRY(auto tx, Transaction::begin(db));
  ImportStats stats;
  const SortedJson* conversations = nullptr;
  if (doc.is_object()) {
    auto it = doc.find("conversations");
    if (it != doc.end() && it->is_array()) conversations = &*it;
  }
  // Without a conversations array the empty transaction is still committed, and zero counts are
  // returned.
  if (!conversations) {
    if (auto s = tx.commit(); !s.ok()) return s.failure();
    return stats;
  }
  const auto text_member = [](const SortedJson& obj, const char* key) -> std::optional<std::string> {
    if (!obj.is_object()) return std::nullopt;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };

  for (const auto& conv : *conversations) {
    // "name" is preferred over "title". The default title applies when neither member is a string.
    std::string title = text_member(conv, "name").value_or(text_member(conv, "title").value_or("导入的会话"));
    if (!conv.is_object()) continue;
    auto messages = conv.find("messages");
    if (messages == conv.end() || !messages->is_array()) continue;

    const std::int64_t t = now();
    const std::string conversation_id = new_uuid();
    if (auto s = run_sql(db,
                         "INSERT INTO conversations (id, title, mode, provider, model, system_prompt, workspace, "
                         "created_at, updated_at, pinned, pinned_at) VALUES (?1, ?2, 'CREATIVE', ?3, ?4, NULL, NULL, "
                         "?5, ?5, 0, NULL)",
                         [&](Statement& st) {
                           st.bind(1, std::string_view(conversation_id)).bind(2, std::string_view(title));
                           st.bind(3, std::string_view(provider)).bind(4, std::string_view(model)).bind(5, t);
                         });
        !s.ok())
      return s.failure();
    ++stats.conversations;

    // parent and k only move on a stored message, so dropped messages leave no gap in the chain.
    std::string parent;
    std::int64_t k = 0;
    for (const auto& msg : *messages) {
      const std::string role = text_member(msg, "role").value_or("user");
      if (role != "user" && role != "assistant") {
        ++stats.skipped;
        continue;
      }
      const std::string content = text_member(msg, "content").value_or("");
      // Blank content is dropped without counting in skipped. Only roles other than user and
      // assistant are counted there. For [system, user "hi", assistant "", assistant "yo"],
      // skipped is 1, "hi" gets k 0 with parent "", and "yo" gets k 1 with parent set to the id of
      // "hi".
      if (is_blank(content)) continue;
      const std::string id = new_uuid();
      if (auto s = run_sql(db,
                           "INSERT INTO messages (id, conversation_id, parent_id, variant_index, active, role, content, "
                           "attachments, reasoning, steps, status, error_message, model, created_at) "
                           "VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, NULL, NULL, NULL, 'DONE', NULL, ?7, ?8)",
                           [&](Statement& st) {
                             st.bind(1, std::string_view(id)).bind(2, std::string_view(conversation_id));
                             st.bind(3, std::string_view(parent)).bind(4, k).bind(5, std::string_view(role));
                             // created_at t + k keeps the messages in chain order by time, even
                             // when they are all imported within the same millisecond tick.
                             st.bind(6, std::string_view(content)).bind(7, std::string_view(model)).bind(8, t + k);
                           });
          !s.ok())
        return s.failure();
      parent = id;
      ++k;
      ++stats.messages;
    }
  }
  if (auto s = tx.commit(); !s.ok()) return s.failure();
  return stats;
}

}  // namespace pv::store

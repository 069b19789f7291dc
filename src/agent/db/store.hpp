#pragma once
// The store operations of the assistant database. Each takes the `Db`, holds
// its lock for its whole run (update_conversation releases it before its final
// read) and answers its value or the database's own error text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent/db/db.hpp"
#include "agent/db/records.hpp"

namespace pv::store {

// Conversations.
Result<std::vector<Conversation>> list_conversations(const Db& db);
Result<std::optional<Conversation>> find_conversation(const Db& db, const std::string& id);
Result<Conversation> create_conversation(const Db& db, const NewConversation& input);
Result<std::optional<Conversation>> update_conversation(const Db& db, const std::string& id,
                                                        const ConversationPatch& patch);
Status delete_conversation(const Db& db, const std::string& id);
Status touch_conversation(const Db& db, const std::string& id);
Result<std::optional<Conversation>> fork_conversation(const Db& db, const std::string& conversation_id,
                                                      const std::string& message_id,
                                                      const std::optional<std::string>& title);

// Messages and variants.
Result<std::vector<Message>> load_messages(const Db& db, const std::string& conversation_id);
Result<Message> append_message(const Db& db, const NewMessage& input);
Status update_message(const Db& db, const std::string& id, const MessagePatch& patch);
Status set_active_variant(const Db& db, const std::string& conversation_id, const std::string& parent_id,
                          const std::string& message_id);
Status delete_subtree(const Db& db, const std::string& message_id);

// Search.
Result<std::vector<SearchHit>> search_conversations(const Db& db, const std::string& query, std::uint64_t limit);
struct Snippet {
  std::string text;
  std::int64_t match_start = 0, match_len = 0;
};
Snippet build_snippet(std::string_view text, std::string_view query);

// Drafts.
inline constexpr std::size_t kDraftMaxChars = 100000;
Status save_draft(const Db& db, const std::string& conversation_id, const std::string& text,
                  const std::optional<std::string>& title);
Result<std::optional<Draft>> get_draft(const Db& db, const std::string& conversation_id);
Result<std::vector<Draft>> list_drafts(const Db& db);
Status clear_draft_title(const Db& db, const std::string& conversation_id);

// Presets and their selection per conversation.
Result<std::vector<Preset>> list_presets(const Db& db);
Result<Preset> save_preset(const Db& db, const std::optional<std::string>& id, const std::string& name,
                           const std::string& content, std::int64_t sort_order);
Status delete_preset(const Db& db, const std::string& id);
Result<std::vector<ConversationPreset>> get_conversation_presets(const Db& db, const std::string& conversation_id);
Status set_conversation_presets(const Db& db, const std::string& conversation_id,
                                const std::vector<ConversationPreset>& entries);

// Summaries.
Result<std::optional<Compaction>> get_compaction(const Db& db, const std::string& conversation_id);
Result<Compaction> save_compaction(const Db& db, const std::string& conversation_id,
                                   const std::string& through_message_id, const std::string& summary);
Status delete_compaction(const Db& db, const std::string& conversation_id);

// Settings row "app" and the tool audit.
inline constexpr const char* kSettingsKey = "app";
Result<std::optional<std::string>> get_settings(const Db& db);
Status save_settings(const Db& db, const std::string& value);
Status insert_tool_audit(const Db& db, const std::string& conversation_id, const std::string& tool,
                         const std::string& args, bool ok, std::int64_t duration_ms);

// Backup and imports.
// The backup document as the file's pretty text, written straight from the
// rows while the lock is held.
Result<std::string> export_backup_text(const Db& db);
// The importable parts of a backup file, kept as small records; an element
// without the ids it needs is passed over when it is read.
struct BackupPreset {
  std::string id;
  std::optional<std::string> name, content;
  std::optional<std::int64_t> sort_order, created_at, updated_at;
};
struct BackupConversation {
  std::string id;
  std::optional<std::string> title, mode, provider, model, system_prompt, workspace;
  std::optional<std::int64_t> created_at, updated_at, pinned_at;
  std::optional<bool> pinned;
};
struct BackupMessage {
  std::string id, conversation_id;
  std::optional<std::string> parent_id, role, content, attachments, reasoning, steps, status, error_message, model;
  std::optional<std::int64_t> variant_index, thinking_ms, ttft_ms, tokens_in, tokens_out, created_at;
  std::optional<double> tps;
  std::optional<bool> active;
};
struct BackupCompaction {
  std::string id, conversation_id;
  std::optional<std::string> through_message_id, summary;
  std::optional<std::int64_t> created_at, updated_at;
};
struct BackupContent {
  std::vector<BackupPreset> presets;
  std::vector<BackupConversation> conversations;
  std::vector<BackupMessage> messages;
  std::vector<BackupCompaction> compactions;
  SortedJson settings;  // null: the settings row stays as it is
};

// Reads a backup file's text strictly (see json_reader.hpp), turning the
// section elements into records as they are read.
Result<BackupContent> read_backup_text(std::string_view text);
Result<ImportStats> import_backup(const Db& db, const BackupContent& content);
Result<ImportStats> import_chatbox(const Db& db, const SortedJson& document, const std::string& provider,
                                   const std::string& model);

}  // namespace pv::store

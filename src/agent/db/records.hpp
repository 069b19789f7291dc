#pragma once
// The store's records: what the operations return and take, their compact
// command form (keys in declared order, written byte by byte), their backup
// form (a JSON value with byte-sorted keys) and the readers of the argument
// records.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json.hpp"
#include "common/result.hpp"

namespace pv::store {

// Objects keep their keys in byte order: the backup file and its settings.
using SortedJson = nlohmann::json;

struct Conversation {
  std::string id, title, mode, provider, model;
  std::optional<std::string> system_prompt, workspace;
  std::int64_t created_at = 0, updated_at = 0;
  bool pinned = false;
  std::optional<std::int64_t> pinned_at;
};

struct Message {
  std::string id, conversation_id, parent_id;
  std::int64_t variant_index = 0;
  bool active = true;
  std::string role, content;
  std::optional<std::string> attachments, reasoning, steps;
  std::string status;
  std::optional<std::string> error_message, model;
  std::optional<std::int64_t> thinking_ms, ttft_ms;
  std::optional<double> tps;
  std::optional<std::int64_t> tokens_in, tokens_out;
  std::int64_t created_at = 0;
};

struct Draft {
  std::string conversation_id, text;
  std::int64_t updated_at = 0;
  std::optional<std::string> title;
};

struct Preset {
  std::string id, name, content;
  std::int64_t sort_order = 0, created_at = 0, updated_at = 0;
};

struct Compaction {
  std::string id, conversation_id, through_message_id, summary;
  std::int64_t created_at = 0, updated_at = 0;
};

struct SearchHit {
  std::string conversation_id, title;
  std::int64_t updated_at = 0;
  bool matched_title = false;
  std::string snippet;
  std::int64_t match_start = 0, match_len = 0;
};

struct ImportStats {
  std::int64_t conversations = 0, messages = 0, presets = 0, skipped = 0;
};

struct ConversationPreset {
  std::string preset_id;
  std::int64_t sort_order = 0;
  bool enabled = true;
};

struct NewConversation {
  std::string mode, provider, model;
  std::optional<std::string> system_prompt, workspace, title;
};

struct ConversationPatch {
  std::optional<std::string> title, mode, system_prompt, workspace;
  std::optional<bool> pinned;
  std::optional<std::string> model, provider;
};

struct NewMessage {
  std::optional<std::string> id;
  std::string conversation_id, parent_id, role, content;
  std::optional<std::string> attachments, reasoning, steps, status, model;
  std::optional<std::int64_t> created_at;
};

struct MessagePatch {
  std::optional<std::string> content, reasoning, steps, attachments, status, error_message, model;
  std::optional<std::int64_t> thinking_ms, ttft_ms;
  std::optional<double> tps;
  std::optional<std::int64_t> tokens_in, tokens_out;
};

// --- command form -----------------------------------------------------------

// A double as the records write it: shortest round-trip digits, ".0" on
// whole numbers, plain notation for exponents -5..15, else d.ddde±X.
void append_double(std::string& out, double value);
// `tps`: null when absent or not finite.
void append_opt_double(std::string& out, const std::optional<double>& value);

void append_record(std::string& out, const Conversation& v);
void append_record(std::string& out, const Message& v);
void append_record(std::string& out, const Draft& v);
void append_record(std::string& out, const Preset& v);
void append_record(std::string& out, const Compaction& v);
void append_record(std::string& out, const SearchHit& v);
void append_record(std::string& out, const ImportStats& v);
void append_record(std::string& out, const ConversationPreset& v);

template <class T>
std::string record_text(const T& v) {
  std::string out;
  append_record(out, v);
  return out;
}

template <class T>
std::string record_text(const std::optional<T>& v) {
  return v ? record_text(*v) : std::string("null");
}

template <class T>
std::string record_text(const std::vector<T>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out.push_back(',');
    append_record(out, list[i]);
  }
  out.push_back(']');
  return out;
}

// --- backup form ------------------------------------------------------------

SortedJson backup_form(const Conversation& v);
SortedJson backup_form(const Message& v);
SortedJson backup_form(const Preset& v);
SortedJson backup_form(const Compaction& v);

// The backup form written straight into the backup file's pretty layout at
// the given depth (keys in byte order, as `backup_form` would sort them).
void append_backup_record(std::string& out, const Conversation& v, std::size_t depth);
void append_backup_record(std::string& out, const Message& v, std::size_t depth);
void append_backup_record(std::string& out, const Preset& v, std::size_t depth);
void append_backup_record(std::string& out, const Compaction& v, std::size_t depth);

// Compact text of a sorted value with the record encodings (settings row).
void append_sorted_json(std::string& out, const SortedJson& value);
// The backup file's pretty layout: two-space indent, ": " after keys.
std::string pretty_json_text(const SortedJson& value);
void append_pretty_json(std::string& out, const SortedJson& value, std::size_t depth);

// --- argument readers -------------------------------------------------------
// Each answers the record or one English complaint.

Result<NewConversation> read_new_conversation(const Json& value);
Result<ConversationPatch> read_conversation_patch(const Json& value);
Result<NewMessage> read_new_message(const Json& value);
Result<MessagePatch> read_message_patch(const Json& value);
Result<std::vector<ConversationPreset>> read_preset_entries(const Json& value);

}  // namespace pv::store

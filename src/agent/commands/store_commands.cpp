// The conversation store's commands: each decodes its arguments, runs one
// store operation on the shared database and answers the record text.
#include "agent/commands/store_files.hpp"
#include "agent/db/json_reader.hpp"
#include "agent/db/store.hpp"
#include "agent/db/text_util.hpp"
#include "lib/app_state.hpp"
#include "lib/command_areas.hpp"
#include "lib/config.hpp"

namespace pv {

namespace {

using namespace pv::store;

// Used by search_conversations when the caller gives no "limit" or gives null.
constexpr std::uint64_t kDefaultSearchLimit = 40;

// Dereferences the application's database pointer without a check, which is why every command here
// is registered with needs_state.
const Db& db_of(const CommandContext& ctx) { return *ctx.app().db; }

// Wraps text that is already JSON so it is passed through as is rather than encoded again as a
// string.
CommandResult raw(std::string text) { return CommandValue(RawJson{std::move(text)}); }

template <class T>
CommandResult answer(Result<T> result) {
  // A failed store result becomes the command's failure unchanged; otherwise the value's JSON
  // text, built by record_text, is the answer.
  if (!result.ok()) return result.failure();
  return raw(record_text(result.value()));
}

CommandResult answer(Status status) {
  // Operations that return only a status answer JSON null on success.
  if (!status.ok()) return status.failure();
  return raw("null");
}

// A record argument: missing or null is refused, then the record's reader decides.
template <class Reader>
auto record_arg(const Args& args, const char* key, Reader reader) {
  auto read = reader(args.value(key));
  // A reader's complaint is reported against this argument's key through refuse, so the caller
  // learns which argument was bad.
  if (!read.ok()) args.refuse(key, read.error());
  return std::move(read).value();
}

// Accepts a non-negative integer in either JSON integer form: 25 gives 25, while -3 is refused as
// "invalid value: integer `-3`, expected u64", 2.5 as "floating point" and a string by its type
// name.
std::uint64_t limit_arg(const Args& args) {
  Json v = args.opt_value("limit");
  if (v.is_null()) return kDefaultSearchLimit;
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // A non-negative value held as signed is accepted too and cast to unsigned.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  // Builds the description for the refusal; this line is only reached when neither integer form
  // was accepted.
  std::string found = v.is_number_integer() ? "integer `" + std::to_string(v.get<std::int64_t>()) + "`"
                      : v.is_number()       ? std::string("floating point")
                                            : std::string(v.type_name());
  args.refuse("limit", "invalid value: " + found + ", expected u64");
}

// "<dir>/plumvale.db" without doubling a trailing separator.
std::string db_path_text(const std::string& dir) {
  std::string out = dir;
  // For "/data" the result is "/data/" plus the file name, "/data/" is kept as is, and an empty
  // dir gives the bare file name with no leading separator.
  if (!out.empty() && out.back() != '/') out.push_back('/');
  return out + std::string(config::kDatabaseFile);
}

// Used by the Chatbox import: a read failure (OS error or invalid UTF-8) and a parse failure each
// keep the underlying message behind a fixed prefix, the same prefixes import_backup_from uses.
Result<SortedJson> read_document(const std::string& path) {
  auto text = read_text_file(path);
  if (!text.ok()) return fail("读取失败：" + text.error());
  auto doc = read_json_document(text.value());
  if (!doc.ok()) return fail("不是合法的 JSON：" + doc.error());
  return doc;
}

void add(CommandTable& table, const char* name, CommandHandler handler) {
  // Every store command is registered the same way: run as a task and require the application
  // state.
  table.add({.name = name, .runs = RunsOn::Task, .needs_state = true, .handler = std::move(handler)});
}

}  // namespace

void register_agent_store_commands(CommandTable& table) {
  add(table, "app_info", [](const Args&, const CommandContext& ctx) -> CommandResult {
    // utf8_lossy makes the folder path representable as a JSON string, and dbPath is derived from
    // the same text so the two fields always agree.
    const std::string dir = utf8_lossy(ctx.app().data_dir.string());
    std::string out = "{\"version\":";
    append_json_string(out, config::kVersion);
    out += ",\"dataDir\":";
    append_json_string(out, dir);
    out += ",\"dbPath\":";
    append_json_string(out, db_path_text(dir));
    out += "}";
    return raw(std::move(out));
  });

  // Conversations and messages.
  add(table, "list_conversations", [](const Args&, const CommandContext& ctx) {
    return answer(list_conversations(db_of(ctx)));
  });
  add(table, "find_conversation", [](const Args& args, const CommandContext& ctx) {
    auto id = args.str("id");
    return answer(find_conversation(db_of(ctx), id));
  });
  add(table, "create_conversation", [](const Args& args, const CommandContext& ctx) {
    auto input = record_arg(args, "input", read_new_conversation);
    return answer(create_conversation(db_of(ctx), input));
  });
  add(table, "update_conversation", [](const Args& args, const CommandContext& ctx) {
    auto id = args.str("id");
    auto patch = record_arg(args, "patch", read_conversation_patch);
    return answer(update_conversation(db_of(ctx), id, patch));
  });
  add(table, "delete_conversation", [](const Args& args, const CommandContext& ctx) {
    auto id = args.str("id");
    return answer(delete_conversation(db_of(ctx), id));
  });
  add(table, "touch_conversation", [](const Args& args, const CommandContext& ctx) {
    auto id = args.str("id");
    return answer(touch_conversation(db_of(ctx), id));
  });
  add(table, "fork_conversation", [](const Args& args, const CommandContext& ctx) {
    auto conversation_id = args.str("conversationId");
    auto message_id = args.str("messageId");
    // The title is optional; without it the store receives an empty optional.
    auto title = args.opt_str("title");
    return answer(fork_conversation(db_of(ctx), conversation_id, message_id, title));
  });
  add(table, "load_messages", [](const Args& args, const CommandContext& ctx) {
    auto conversation_id = args.str("conversationId");
    return answer(load_messages(db_of(ctx), conversation_id));
  });
  add(table, "append_message", [](const Args& args, const CommandContext& ctx) {
    auto input = record_arg(args, "input", read_new_message);
    return answer(append_message(db_of(ctx), input));
  });
  add(table, "update_message", [](const Args& args, const CommandContext& ctx) {
    auto id = args.str("id");
    auto patch = record_arg(args, "patch", read_message_patch);
    return answer(update_message(db_of(ctx), id, patch));
  });
  add(table, "set_active_variant", [](const Args& args, const CommandContext& ctx) {
    auto conversation_id = args.str("conversationId");
    auto parent_id = args.str("parentId");
    auto message_id = args.str("messageId");
    return answer(set_active_variant(db_of(ctx), conversation_id, parent_id, message_id));
  });
  add(table, "delete_subtree", [](const Args& args, const CommandContext& ctx) {
    auto message_id = args.str("messageId");
    return answer(delete_subtree(db_of(ctx), message_id));
  });

  // Search, settings, summaries, presets and drafts.
  add(table, "search_conversations", [](const Args& args, const CommandContext& ctx) {
    auto query = args.str("query");
    // The query is required; the limit falls back to kDefaultSearchLimit.
    auto limit = limit_arg(args);
    return answer(search_conversations(db_of(ctx), query, limit));
  });
  add(table, "save_settings", [](const Args& args, const CommandContext& ctx) {
    auto value = args.str("value");
    return answer(save_settings(db_of(ctx), value));
  });
  add(table, "get_settings", [](const Args&, const CommandContext& ctx) -> CommandResult {
    // Three outcomes: a failed read is a failure, no saved value answers null, and a saved value
    // answers as a JSON string of its text, not as parsed JSON.
    auto value = get_settings(db_of(ctx));
    if (!value.ok()) return value.failure();
    if (!value.value()) return raw("null");
    std::string out;
    append_json_string(out, *value.value());
    return raw(std::move(out));
  });
  add(table, "delete_compaction", [](const Args& args, const CommandContext& ctx) {
    auto conversation_id = args.str("conversationId");
    return answer(delete_compaction(db_of(ctx), conversation_id));
  });
  add(table, "save_compaction", [](const Args& args, const CommandContext& ctx) {
    auto conversation_id = args.str("conversationId");
    auto through = args.str("throughMessageId");
    auto summary = args.str("summary");
    return answer(save_compaction(db_of(ctx), conversation_id, through, summary));
  });
  add(table, "get_compaction", [](const Args& args, const CommandContext& ctx) {
    auto conversation_id = args.str("conversationId");
    return answer(get_compaction(db_of(ctx), conversation_id));
  });
  add(table, "set_conversation_presets", [](const Args& args, const CommandContext& ctx) {
    auto conversation_id = args.str("conversationId");
    auto entries = record_arg(args, "entries", read_preset_entries);
    return answer(set_conversation_presets(db_of(ctx), conversation_id, entries));
  });
  add(table, "get_conversation_presets", [](const Args& args, const CommandContext& ctx) {
    auto conversation_id = args.str("conversationId");
    return answer(get_conversation_presets(db_of(ctx), conversation_id));
  });
  add(table, "delete_preset", [](const Args& args, const CommandContext& ctx) {
    auto id = args.str("id");
    return answer(delete_preset(db_of(ctx), id));
  });
  add(table, "save_preset", [](const Args& args, const CommandContext& ctx) {
    auto id = args.opt_str("id");
    auto name = args.str("name");
    auto content = args.str("content");
    // A missing sortOrder becomes 0; a missing id is passed on as an empty optional.
    auto sort_order = args.opt_integer("sortOrder").value_or(0);
    return answer(save_preset(db_of(ctx), id, name, content, sort_order));
  });
  add(table, "list_presets", [](const Args&, const CommandContext& ctx) { return answer(list_presets(db_of(ctx))); });
  add(table, "list_drafts", [](const Args&, const CommandContext& ctx) { return answer(list_drafts(db_of(ctx))); });
  add(table, "clear_draft_title", [](const Args& args, const CommandContext& ctx) {
    auto conversation_id = args.str("conversationId");
    return answer(clear_draft_title(db_of(ctx), conversation_id));
  });
  add(table, "save_draft", [](const Args& args, const CommandContext& ctx) {
    auto conversation_id = args.str("conversationId");
    auto text = args.str("text");
    auto title = args.opt_str("title");
    return answer(save_draft(db_of(ctx), conversation_id, text, title));
  });
  add(table, "get_draft", [](const Args& args, const CommandContext& ctx) {
    auto conversation_id = args.str("conversationId");
    return answer(get_draft(db_of(ctx), conversation_id));
  });

  // Backup and imports.
  add(table, "export_backup_to", [](const Args& args, const CommandContext& ctx) -> CommandResult {
    auto path = args.str("path");
    // PV_TRY returns the export's failure directly; the write then goes through a temporary file
    // renamed over the target.
    PV_TRY(const std::string text, export_backup_text(db_of(ctx)));
    if (auto s = write_file_atomically(path, text); !s.ok()) return fail("写入失败：" + s.error());
    // The answer is the byte count of the backup text written.
    return raw(std::to_string(text.size()));
  });
  add(table, "import_backup_from", [](const Args& args, const CommandContext& ctx) -> CommandResult {
    auto path = args.str("path");
    auto text = read_text_file(path);
    if (!text.ok()) return fail("读取失败：" + text.error());
    // The backup is read and parsed before anything in the database changes; either failure
    // returns with a fixed prefix and no import.
    auto content = read_backup_text(text.value());
    if (!content.ok()) return fail("不是合法的 JSON：" + content.error());
    text = std::string();  // the records hold what the import needs
    return answer(import_backup(db_of(ctx), content.value()));
  });
  add(table, "import_chatbox_from", [](const Args& args, const CommandContext& ctx) -> CommandResult {
    auto path = args.str("path");
    auto provider = args.str("provider");
    auto model = args.str("model");
    // The whole Chatbox file is parsed into one tree before the import starts.
    PV_TRY(auto doc, read_document(path));
    return answer(import_chatbox(db_of(ctx), doc, provider, model));
  });
}

}  // namespace pv

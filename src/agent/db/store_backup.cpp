
/*
 * Builds and reads the backup document and writes imports into the database. Export walks each
 * table under the database lock and appends records straight into pretty JSON text. Import is
 * split in two steps. read_backup_text first streams the four section arrays through a Collector,
 * which turns each element into a small Backup* record. import_backup then writes those records
 * inside one transaction and only adds ids that are not already stored. The file-local field
 * readers turn any missing or wrongly typed field into an empty optional, and the import fills
 * those gaps with defaults.
 */
#include "agent/db/json_reader.hpp"
#include "agent/db/store.hpp"
#include "agent/db/store_internal.hpp"

namespace pv::store {

namespace {

// Appends `"key": [records]` at depth 1 of the pretty layout.
template <class T, class Map>
Status append_section(std::string& out, const Db& db, const char* key, const std::string& sql, Map&& map) {
  // Builds the section as text, for example two records give `\n  "key": [\n    {…},\n    {…}\n
  // ],`. Every section ends with a comma because more keys always follow it.
  PV_TRY(auto stmt, db.prepare(sql));
  out += "\n  ";
  append_json_string(out, key);
  out += ": [";
  bool first = true;
  for (;;) {
    PV_TRY(bool row, stmt.step());
    if (!row) break;
    PV_TRY(T record, map(stmt));
    out += first ? "\n    " : ",\n    ";
    first = false;
    append_backup_record(out, record, 2);
  }
  // With no rows the section closes on the same line as `[]`. Otherwise the bracket goes on its
  // own line at depth 1.
  out += first ? "]," : "\n  ],";
  return ok_status();
}

// Field readers of the import: anything of another kind counts as absent.
const SortedJson* member(const SortedJson& obj, const char* key) {
  // Non-objects answer nullptr, so every reader below can be called on any element, including a
  // bare string or number inside a section array.
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

std::optional<std::string> str_of(const SortedJson& obj, const char* key) {
  const SortedJson* v = member(obj, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<std::int64_t> int_of(const SortedJson& obj, const char* key) {
  const SortedJson* v = member(obj, key);
  if (!v) return std::nullopt;
  // strict_json_integer decides what counts as an integer, so a fractional or non-numeric value
  // leaves the field empty.
  return strict_json_integer(*v);
}

std::optional<bool> bool_of(const SortedJson& obj, const char* key) {
  const SortedJson* v = member(obj, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<double> number_of(const SortedJson& obj, const char* key) {
  const SortedJson* v = member(obj, key);
  // is_number admits integer and floating JSON values alike, so a tps written as 3 is read as 3.0.
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

template <class Bind>
Status insert_row(Statement& stmt, Bind&& bind) {
  // The prepared statement is reused for every record in a loop, so it is reset before each new
  // bind.
  stmt.reset();
  bind(stmt);
  return stmt.run();
}

Result<bool> exists(Statement& stmt, const std::string& id) {
  stmt.reset();
  stmt.bind(1, std::string_view(id));
  // A row from step means the id is present. No row means it is free to insert.
  return stmt.step();
}

}  // namespace

Result<std::string> export_backup_text(const Db& db) {
  // The lock is held until the text is complete, so no section can change between one read and the
  // next.
  auto guard = db.lock();
  // Sections are read in the file's key order; the lock keeps them consistent.
  std::string out = "{\n  \"app\": \"plumvale\",";
  if (auto s = append_section<Compaction>(out, db, "compactions",
                                          "SELECT id, conversation_id, through_message_id, summary, created_at, "
                                          "updated_at FROM compactions",
                                          row_to_compaction);
      !s.ok())
    return s.failure();
  if (auto s = append_section<Conversation>(
          out, db, "conversations",
          std::string("SELECT ") + kConversationColumns + " FROM conversations ORDER BY created_at", row_to_conversation);
      !s.ok())
    return s.failure();
  // exportedAt sits between "conversations" and "messages" so the top-level keys come out in
  // alphabetical order.
  out += "\n  \"exportedAt\": " + std::to_string(now()) + ",";
  if (auto s = append_section<Message>(out, db, "messages",
                                       std::string("SELECT ") + kMessageColumns + " FROM messages ORDER BY created_at",
                                       row_to_message);
      !s.ok())
    return s.failure();
  if (auto s = append_section<Preset>(out, db, "presets",
                                      "SELECT id, name, content, sort_order, created_at, updated_at FROM presets",
                                      row_to_preset);
      !s.ok())
    return s.failure();
  // settings stays null if the row is missing, is not TEXT, or fails to parse. The backup then
  // carries `"settings": null`, and importing that file leaves the settings row untouched.
  SortedJson settings = nullptr;
  {
    PV_TRY(auto stmt, db.prepare("SELECT value FROM settings WHERE key = ?1"));
    stmt.bind(1, std::string_view(kSettingsKey));
    PV_TRY(bool row, stmt.step());
    if (row && sqlite3_column_type(stmt.raw(), 0) == SQLITE_TEXT) {
      auto parsed = read_json_document(stmt.text(0));
      if (parsed.ok()) settings = std::move(parsed).value();
    }
  }
  out += "\n  \"settings\": ";
  append_pretty_json(out, settings, 1);
  // The version key comes last and closes the document, which keeps the alphabetical order.
  out += ",\n  \"version\": 1\n}";
  return out;
}

namespace {

// These sections are streamed element by element rather than kept whole in the parsed document.
// Every other key, such as settings, stays in the document.
constexpr const char* kSections[] = {"compactions", "conversations", "messages", "presets"};

// Collects section elements as records; a section met again starts over.
struct Collector {
  // Filled in as the parser reports sections. settings is only set by finish, after the whole text
  // has been read.
  BackupContent content;

  // Clearing on each start means that when a section appears twice, only the elements of its last
  // occurrence are kept.
  void start(const std::string& key) {
    if (key == "presets") content.presets.clear();
    else if (key == "conversations") content.conversations.clear();
    else if (key == "messages") content.messages.clear();
    else if (key == "compactions") content.compactions.clear();
  }

  // Presets and conversations need only a string id. Messages and compactions also need a string
  // conversationId. Every other field may be absent.
  void element(const std::string& key, const SortedJson& e) {
    if (key == "presets") {
      auto id = str_of(e, "id");
      if (!id) return;
      content.presets.push_back({std::move(*id), str_of(e, "name"), str_of(e, "content"), int_of(e, "sortOrder"),
                                 int_of(e, "createdAt"), int_of(e, "updatedAt")});
    } else if (key == "conversations") {
      auto id = str_of(e, "id");
      if (!id) return;
      content.conversations.push_back({std::move(*id), str_of(e, "title"), str_of(e, "mode"), str_of(e, "provider"),
                                       str_of(e, "model"), str_of(e, "systemPrompt"), str_of(e, "workspace"),
                                       int_of(e, "createdAt"), int_of(e, "updatedAt"), int_of(e, "pinnedAt"),
                                       bool_of(e, "pinned")});
    } else if (key == "messages") {
      auto id = str_of(e, "id");
      auto conversation_id = str_of(e, "conversationId");
      // An empty id would make the message the parent of every root.
      if (!id || !conversation_id || id->empty()) return;
      BackupMessage m;
      m.id = std::move(*id);
      m.conversation_id = std::move(*conversation_id);
      m.parent_id = str_of(e, "parentId");
      m.role = str_of(e, "role");
      m.content = str_of(e, "content");
      m.attachments = str_of(e, "attachments");
      m.reasoning = str_of(e, "reasoning");
      m.steps = str_of(e, "steps");
      m.status = str_of(e, "status");
      m.error_message = str_of(e, "errorMessage");
      m.model = str_of(e, "model");
      m.variant_index = int_of(e, "variantIndex");
      m.thinking_ms = int_of(e, "thinkingMs");
      m.ttft_ms = int_of(e, "ttftMs");
      m.tokens_in = int_of(e, "tokensIn");
      m.tokens_out = int_of(e, "tokensOut");
      m.created_at = int_of(e, "createdAt");
      m.tps = number_of(e, "tps");
      m.active = bool_of(e, "active");
      content.messages.push_back(std::move(m));
    } else if (key == "compactions") {
      auto id = str_of(e, "id");
      auto conversation_id = str_of(e, "conversationId");
      if (!id || !conversation_id) return;
      content.compactions.push_back({std::move(*id), std::move(*conversation_id), str_of(e, "throughMessageId"),
                                     str_of(e, "summary"), int_of(e, "createdAt"), int_of(e, "updatedAt")});
    }
  }

  // A document without a settings member gets null, which tells import_backup to leave the stored
  // settings as they are.
  void finish(const SortedJson& doc) {
    const SortedJson* settings = member(doc, "settings");
    content.settings = settings ? *settings : SortedJson(nullptr);
  }
};

}  // namespace

Result<BackupContent> read_backup_text(std::string_view text) {
  Collector collector;
  StreamedMembers streamed;
  // Only the four section keys are streamed to the callbacks.
  streamed.keys.assign(std::begin(kSections), std::end(kSections));
  streamed.start = [&](const std::string& key) { collector.start(key); };
  // The element is passed on as a const reference. Collector copies out only the fields it reads.
  streamed.element = [&](const std::string& key, SortedJson&& e) { collector.element(key, e); };
  PV_TRY(auto doc, read_json_document(text, streamed));
  // A top-level value that is not an object yields empty content, with null settings, rather than
  // an error.
  if (!doc.is_object()) return BackupContent{};
  collector.finish(doc);
  return std::move(collector.content);
}

Result<ImportStats> import_backup(const Db& db, const BackupContent& content) {
  auto guard = db.lock();
  // Every insert runs in this one transaction. Any failure returns before the commit at the end.
  PV_TRY(auto tx, Transaction::begin(db));
  ImportStats stats;

  PV_TRY(auto preset_exists, db.prepare("SELECT 1 FROM presets WHERE id = ?1"));
  PV_TRY(auto preset_insert, db.prepare("INSERT INTO presets (id, name, content, sort_order, created_at, updated_at) "
                                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  // Presets are written first, then settings, conversations, messages and compactions.
  for (const auto& p : content.presets) {
    PV_TRY(bool found, exists(preset_exists, p.id));
    // A preset whose id already exists is passed over without being counted in skipped.
    if (found) continue;
    auto s = insert_row(preset_insert, [&](Statement& st) {
      st.bind(1, std::string_view(p.id)).bind(2, p.name.value_or("预设")).bind(3, p.content.value_or(""));
      st.bind(4, p.sort_order.value_or(0)).bind(5, p.created_at.value_or(now())).bind(6, p.updated_at.value_or(now()));
    });
    if (!s.ok()) return s.failure();
    ++stats.presets;
  }

  // The settings value is written as sorted JSON text and replaces any stored "app" row through
  // the upsert.
  if (!content.settings.is_null()) {
    std::string text;
    append_sorted_json(text, content.settings);
    auto s = run_sql(db,
                     "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                     [&](Statement& st) { st.bind(1, std::string_view(kSettingsKey)).bind(2, std::string_view(text)); });
    if (!s.ok()) return s.failure();
  }

  PV_TRY(auto conversation_exists, db.prepare("SELECT 1 FROM conversations WHERE id = ?1"));
  PV_TRY(auto conversation_insert,
         db.prepare("INSERT INTO conversations (id, title, mode, provider, model, system_prompt, workspace, "
                    "created_at, updated_at, pinned, pinned_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
  for (const auto& c : content.conversations) {
    PV_TRY(bool found, exists(conversation_exists, c.id));
    // A conversation id that already exists is kept as stored, and the record counts toward
    // skipped.
    if (found) {
      ++stats.skipped;
      continue;
    }
    auto s = insert_row(conversation_insert, [&](Statement& st) {
      st.bind(1, std::string_view(c.id)).bind(2, c.title.value_or("导入的会话"));
      st.bind(3, c.mode.value_or("CREATIVE")).bind(4, c.provider.value_or("CUSTOM")).bind(5, c.model.value_or(""));
      st.bind(6, c.system_prompt).bind(7, c.workspace).bind(8, c.created_at.value_or(now()));
      st.bind(9, c.updated_at.value_or(now())).bind(10, std::int64_t{c.pinned.value_or(false) ? 1 : 0});
      st.bind(11, c.pinned_at);
    });
    if (!s.ok()) return s.failure();
    ++stats.conversations;
  }

  PV_TRY(auto message_exists, db.prepare("SELECT 1 FROM messages WHERE id = ?1"));
  PV_TRY(auto message_insert,
         db.prepare("INSERT INTO messages (id, conversation_id, parent_id, variant_index, active, role, content, "
                    "attachments, reasoning, steps, status, error_message, model, thinking_ms, ttft_ms, tps, "
                    "tokens_in, tokens_out, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                    "?13, ?14, ?15, ?16, ?17, ?18, ?19)"));
  // Messages whose conversation was skipped above are still inserted if their own id is new. They
  // then attach to the conversation already stored under that id.
  for (const auto& m : content.messages) {
    PV_TRY(bool found, exists(message_exists, m.id));
    if (found) {
      ++stats.skipped;
      continue;
    }
    auto s = insert_row(message_insert, [&](Statement& st) {
      st.bind(1, std::string_view(m.id)).bind(2, std::string_view(m.conversation_id));
      // A missing parentId is bound as the empty string, which is the parent value of a root
      // message.
      st.bind(3, m.parent_id.value_or("")).bind(4, m.variant_index.value_or(0));
      // A message with no active field counts as active.
      st.bind(5, std::int64_t{m.active.value_or(true) ? 1 : 0});
      st.bind(6, m.role.value_or("user")).bind(7, m.content.value_or(""));
      st.bind(8, m.attachments).bind(9, m.reasoning).bind(10, m.steps);
      st.bind(11, m.status.value_or("DONE")).bind(12, m.error_message).bind(13, m.model);
      st.bind(14, m.thinking_ms).bind(15, m.ttft_ms).bind(16, m.tps).bind(17, m.tokens_in).bind(18, m.tokens_out);
      st.bind(19, m.created_at.value_or(now()));
    });
    if (!s.ok()) return s.failure();
    ++stats.messages;
  }

  PV_TRY(auto compaction_exists, db.prepare("SELECT 1 FROM compactions WHERE id = ?1"));
  PV_TRY(auto compaction_insert,
         db.prepare("INSERT INTO compactions (id, conversation_id, through_message_id, summary, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  // Compactions with an existing id are passed over, and neither inserted nor skipped compactions
  // are counted in the stats.
  for (const auto& c : content.compactions) {
    PV_TRY(bool found, exists(compaction_exists, c.id));
    if (found) continue;
    auto s = insert_row(compaction_insert, [&](Statement& st) {
      st.bind(1, std::string_view(c.id)).bind(2, std::string_view(c.conversation_id));
      st.bind(3, c.through_message_id.value_or("")).bind(4, c.summary.value_or(""));
      st.bind(5, c.created_at.value_or(now())).bind(6, c.updated_at.value_or(now()));
    });
    if (!s.ok()) return s.failure();
  }

  // Only this commit makes the import visible. The stats describe rows written inside it.
  if (auto s = tx.commit(); !s.ok()) return s.failure();
  return stats;
}

}  // namespace pv::store

/*
 * Turns store records into JSON text in three forms and reads command arguments back into records.
 * append_record writes compact objects with keys in field order through RecordWriter; backup_form
 * builds SortedJson trees, and append_backup_record writes the same keys in byte order straight
 * into the pretty layout through PrettyWriter, so no tree is built. The tree printers share
 * append_scalar and append_double, which prints reals in one fixed decimal-or-exponent style. The
 * argument readers accept a record as an object or as a positional array, checking each field
 * against a table of kinds.
 */
#include "agent/db/records.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <variant>

namespace pv::store {

// --- values -----------------------------------------------------------------

void append_double(std::string& out, double value) {
  // Zero is handled first because its sign is only visible through signbit: 0 gives "0.0" and -0
  // gives "-0.0".
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back to the same double,
  // here in the form "1.5e+00".
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  if (!sci.empty() && sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  // The mantissa digits are gathered without the point, and the exponent is parsed from after the
  // 'e'; atoi accepts the sign, as in "+02".
  const auto e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at))
    if (c != '.') digits.push_back(c);
  const int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
  // Exponents from -5 to 15 print as plain decimals, always with a point: 1.5 gives "1.5".
  if (exponent >= -5 && exponent <= 15) {
    if (exponent >= 0) {
      const auto int_len = static_cast<std::size_t>(exponent) + 1;
      // Too few digits for the integer part are padded with zeros: 100 is "1e+02", digits "1",
      // int_len 3, giving "100.0".
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out += digits.substr(0, int_len);
        out.push_back('.');
        out += digits.substr(int_len);
      }
    } else {
      // Small values get leading zeros: 0.00012 is "1.2e-04", giving "0." + "000" + "12".
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return;
  }
  // Outside the range one digit leads the point and the exponent keeps its sign without padding:
  // 1e16 gives "1e+16" and 1.5e-7 gives "1.5e-7".
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out += digits.substr(1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  out += std::to_string(exponent < 0 ? -exponent : exponent);
}

void append_opt_double(std::string& out, const std::optional<double>& value) {
  // Absent, NaN and infinite values print as null, since JSON has no text for the last two.
  if (!value || !std::isfinite(*value)) {
    out += "null";
    return;
  }
  append_double(out, *value);
}

namespace {

// Writes `"key":value` pairs of one record in call order.
class RecordWriter {
 public:
  // The brace opens in the constructor and closes in the destructor; used as a temporary, it
  // closes at the end of the full expression, after every chained call.
  explicit RecordWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  ~RecordWriter() { out_.push_back('}'); }

  RecordWriter& str(const char* key, std::string_view v) {
    put_key(key);
    append_json_string(out_, v);
    return *this;
  }
  RecordWriter& str(const char* key, const std::string& v) { return str(key, std::string_view(v)); }
  RecordWriter& str(const char* key, const std::optional<std::string>& v) {
    put_key(key);
    if (v) append_json_string(out_, *v);
    else out_ += "null";
    return *this;
  }
  RecordWriter& integer(const char* key, std::int64_t v) {
    put_key(key);
    out_ += std::to_string(v);
    return *this;
  }
  RecordWriter& integer(const char* key, const std::optional<std::int64_t>& v) {
    put_key(key);
    out_ += v ? std::to_string(*v) : std::string("null");
    return *this;
  }
  RecordWriter& flag(const char* key, bool v) {
    put_key(key);
    out_ += v ? "true" : "false";
    return *this;
  }
  RecordWriter& real(const char* key, const std::optional<double>& v) {
    put_key(key);
    append_opt_double(out_, v);
    return *this;
  }

 private:
  void put_key(const char* key) {
    // A comma goes before every key but the first, so a record never has a leading or trailing
    // comma.
    if (!first_) out_.push_back(',');
    first_ = false;
    append_json_string(out_, key);
    out_.push_back(':');
  }
  std::string& out_;
  bool first_ = true;
};

}  // namespace

void append_record(std::string& out, const Conversation& v) {
  // Keys are written in the order called, not sorted.
  RecordWriter(out)
      .str("id", v.id)
      .str("title", v.title)
      .str("mode", v.mode)
      .str("provider", v.provider)
      .str("model", v.model)
      .str("systemPrompt", v.system_prompt)
      .str("workspace", v.workspace)
      .integer("createdAt", v.created_at)
      .integer("updatedAt", v.updated_at)
      .flag("pinned", v.pinned)
      .integer("pinnedAt", v.pinned_at);
}

void append_record(std::string& out, const Message& v) {
  RecordWriter(out)
      .str("id", v.id)
      .str("conversationId", v.conversation_id)
      .str("parentId", v.parent_id)
      .integer("variantIndex", v.variant_index)
      .flag("active", v.active)
      .str("role", v.role)
      .str("content", v.content)
      .str("attachments", v.attachments)
      .str("reasoning", v.reasoning)
      .str("steps", v.steps)
      .str("status", v.status)
      .str("errorMessage", v.error_message)
      .str("model", v.model)
      .integer("thinkingMs", v.thinking_ms)
      .integer("ttftMs", v.ttft_ms)
      .real("tps", v.tps)
      .integer("tokensIn", v.tokens_in)
      .integer("tokensOut", v.tokens_out)
      .integer("createdAt", v.created_at);
}

void append_record(std::string& out, const Draft& v) {
  RecordWriter(out)
      .str("conversationId", v.conversation_id)
      .str("text", v.text)
      .integer("updatedAt", v.updated_at)
      .str("title", v.title);
}

void append_record(std::string& out, const Preset& v) {
  RecordWriter(out)
      .str("id", v.id)
      .str("name", v.name)
      .str("content", v.content)
      .integer("sortOrder", v.sort_order)
      .integer("createdAt", v.created_at)
      .integer("updatedAt", v.updated_at);
}

void append_record(std::string& out, const Compaction& v) {
  RecordWriter(out)
      .str("id", v.id)
      .str("conversationId", v.conversation_id)
      .str("throughMessageId", v.through_message_id)
      .str("summary", v.summary)
      .integer("createdAt", v.created_at)
      .integer("updatedAt", v.updated_at);
}

void append_record(std::string& out, const SearchHit& v) {
  RecordWriter(out)
      .str("conversationId", v.conversation_id)
      .str("title", v.title)
      .integer("updatedAt", v.updated_at)
      .flag("matchedTitle", v.matched_title)
      .str("snippet", v.snippet)
      .integer("matchStart", v.match_start)
      .integer("matchLen", v.match_len);
}

void append_record(std::string& out, const ImportStats& v) {
  RecordWriter(out)
      .integer("conversations", v.conversations)
      .integer("messages", v.messages)
      .integer("presets", v.presets)
      .integer("skipped", v.skipped);
}

void append_record(std::string& out, const ConversationPreset& v) {
  // Written as a three-element array [presetId, sortOrder, enabled], the positional shape
  // read_preset_entries accepts.
  out.push_back('[');
  append_json_string(out, v.preset_id);
  out.push_back(',');
  out += std::to_string(v.sort_order);
  out.push_back(',');
  out += v.enabled ? "true" : "false";
  out.push_back(']');
}

// --- backup form ------------------------------------------------------------

namespace {
// An empty optional becomes null, as does a non-finite real, which JSON cannot hold.
SortedJson opt(const std::optional<std::string>& v) { return v ? SortedJson(*v) : SortedJson(nullptr); }
SortedJson opt(const std::optional<std::int64_t>& v) { return v ? SortedJson(*v) : SortedJson(nullptr); }
SortedJson opt(const std::optional<double>& v) {
  return v && std::isfinite(*v) ? SortedJson(*v) : SortedJson(nullptr);
}
}  // namespace

SortedJson backup_form(const Conversation& v) {
  SortedJson j = SortedJson::object();
  j["id"] = v.id;
  j["title"] = v.title;
  j["mode"] = v.mode;
  j["provider"] = v.provider;
  j["model"] = v.model;
  j["systemPrompt"] = opt(v.system_prompt);
  j["workspace"] = opt(v.workspace);
  j["createdAt"] = v.created_at;
  j["updatedAt"] = v.updated_at;
  j["pinned"] = v.pinned;
  j["pinnedAt"] = opt(v.pinned_at);
  return j;
}

SortedJson backup_form(const Message& v) {
  SortedJson j = SortedJson::object();
  j["id"] = v.id;
  j["conversationId"] = v.conversation_id;
  j["parentId"] = v.parent_id;
  j["variantIndex"] = v.variant_index;
  j["active"] = v.active;
  j["role"] = v.role;
  j["content"] = v.content;
  j["attachments"] = opt(v.attachments);
  j["reasoning"] = opt(v.reasoning);
  j["steps"] = opt(v.steps);
  j["status"] = v.status;
  j["errorMessage"] = opt(v.error_message);
  j["model"] = opt(v.model);
  j["thinkingMs"] = opt(v.thinking_ms);
  j["ttftMs"] = opt(v.ttft_ms);
  j["tps"] = opt(v.tps);
  j["tokensIn"] = opt(v.tokens_in);
  j["tokensOut"] = opt(v.tokens_out);
  j["createdAt"] = v.created_at;
  return j;
}

SortedJson backup_form(const Preset& v) {
  SortedJson j = SortedJson::object();
  j["id"] = v.id;
  j["name"] = v.name;
  j["content"] = v.content;
  j["sortOrder"] = v.sort_order;
  j["createdAt"] = v.created_at;
  j["updatedAt"] = v.updated_at;
  return j;
}

SortedJson backup_form(const Compaction& v) {
  SortedJson j = SortedJson::object();
  j["id"] = v.id;
  j["conversationId"] = v.conversation_id;
  j["throughMessageId"] = v.through_message_id;
  j["summary"] = v.summary;
  j["createdAt"] = v.created_at;
  j["updatedAt"] = v.updated_at;
  return j;
}

namespace {

void append_scalar(std::string& out, const SortedJson& value) {
  // Integers print exactly, reals go through append_double, and non-finite reals or any type with
  // no case here print as null.
  switch (value.type()) {
    case SortedJson::value_t::null: out += "null"; break;
    case SortedJson::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case SortedJson::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case SortedJson::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case SortedJson::value_t::number_float: {
      double d = value.get<double>();
      if (std::isfinite(d)) append_double(out, d);
      else out += "null";
      break;
    }
    case SortedJson::value_t::string: append_json_string(out, value.get_ref<const std::string&>()); break;
    default: out += "null"; break;
  }
}

// Indents two spaces per level and keeps empty containers on one line; {"a":[1]} at depth 0 prints
// as {, newline, two spaces, "a": [, newline, four spaces, 1, newline, two spaces, ], newline, }.
void append_pretty(std::string& out, const SortedJson& value, std::size_t depth) {
  if (value.is_object()) {
    if (value.empty()) {
      out += "{}";
      return;
    }
    out.push_back('{');
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out.push_back(',');
      first = false;
      out.push_back('\n');
      out.append((depth + 1) * 2, ' ');
      append_json_string(out, it.key());
      out += ": ";
      append_pretty(out, it.value(), depth + 1);
    }
    out.push_back('\n');
    out.append(depth * 2, ' ');
    out.push_back('}');
  } else if (value.is_array()) {
    if (value.empty()) {
      out += "[]";
      return;
    }
    out.push_back('[');
    bool first = true;
    for (const auto& item : value) {
      if (!first) out.push_back(',');
      first = false;
      out.push_back('\n');
      out.append((depth + 1) * 2, ' ');
      append_pretty(out, item, depth + 1);
    }
    out.push_back('\n');
    out.append(depth * 2, ' ');
    out.push_back(']');
  } else {
    append_scalar(out, value);
  }
}

}  // namespace

void append_sorted_json(std::string& out, const SortedJson& value) {
  // The compact form has no spaces or line breaks; members come in the object's iteration order.
  if (value.is_object()) {
    out.push_back('{');
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out.push_back(',');
      first = false;
      append_json_string(out, it.key());
      out.push_back(':');
      append_sorted_json(out, it.value());
    }
    out.push_back('}');
  } else if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const auto& item : value) {
      if (!first) out.push_back(',');
      first = false;
      append_sorted_json(out, item);
    }
    out.push_back(']');
  } else {
    append_scalar(out, value);
  }
}

std::string pretty_json_text(const SortedJson& value) {
  std::string out;
  append_pretty(out, value, 0);
  return out;
}

// The depth lets a caller place a pretty value inside a larger document it is writing by hand.
void append_pretty_json(std::string& out, const SortedJson& value, std::size_t depth) {
  append_pretty(out, value, depth);
}

namespace {

// One object of the pretty layout; keys must be given in byte order.
class PrettyWriter {
 public:
  PrettyWriter(std::string& out, std::size_t depth) : out_(out), depth_(depth) { out_.push_back('{'); }
  // The closing brace goes on its own line at the object's indent; every record writes at least
  // one key, so the empty "{}" case never arises.
  ~PrettyWriter() {
    out_.push_back('\n');
    out_.append(depth_ * 2, ' ');
    out_.push_back('}');
  }
  PrettyWriter& str(const char* key, std::string_view v) {
    put_key(key);
    append_json_string(out_, v);
    return *this;
  }
  PrettyWriter& str(const char* key, const std::string& v) { return str(key, std::string_view(v)); }
  PrettyWriter& str(const char* key, const std::optional<std::string>& v) {
    put_key(key);
    if (v) append_json_string(out_, *v);
    else out_ += "null";
    return *this;
  }
  PrettyWriter& integer(const char* key, const std::optional<std::int64_t>& v) {
    put_key(key);
    out_ += v ? std::to_string(*v) : std::string("null");
    return *this;
  }
  PrettyWriter& flag(const char* key, bool v) {
    put_key(key);
    out_ += v ? "true" : "false";
    return *this;
  }
  PrettyWriter& real(const char* key, const std::optional<double>& v) {
    put_key(key);
    append_opt_double(out_, v);
    return *this;
  }

 private:
  void put_key(const char* key) {
    // Each key starts a new line indented one level deeper than the braces, with ": " after it as
    // append_pretty writes it.
    if (!first_) out_.push_back(',');
    first_ = false;
    out_.push_back('\n');
    out_.append((depth_ + 1) * 2, ' ');
    append_json_string(out_, key);
    out_ += ": ";
  }
  std::string& out_;
  std::size_t depth_;
  bool first_ = true;
};

}  // namespace

void append_backup_record(std::string& out, const Conversation& v, std::size_t depth) {
  // Same keys as backup_form, listed in byte order, where capitals sort first, so createdAt comes
  // before id.
  PrettyWriter(out, depth)
      .integer("createdAt", v.created_at)
      .str("id", v.id)
      .str("mode", v.mode)
      .str("model", v.model)
      .flag("pinned", v.pinned)
      .integer("pinnedAt", v.pinned_at)
      .str("provider", v.provider)
      .str("systemPrompt", v.system_prompt)
      .str("title", v.title)
      .integer("updatedAt", v.updated_at)
      .str("workspace", v.workspace);
}

void append_backup_record(std::string& out, const Message& v, std::size_t depth) {
  // Byte order puts tokensIn before tokensOut, tps and ttftMs, since 'o' < 'p' < 't'.
  PrettyWriter(out, depth)
      .flag("active", v.active)
      .str("attachments", v.attachments)
      .str("content", v.content)
      .str("conversationId", v.conversation_id)
      .integer("createdAt", v.created_at)
      .str("errorMessage", v.error_message)
      .str("id", v.id)
      .str("model", v.model)
      .str("parentId", v.parent_id)
      .str("reasoning", v.reasoning)
      .str("role", v.role)
      .str("status", v.status)
      .str("steps", v.steps)
      .integer("thinkingMs", v.thinking_ms)
      .integer("tokensIn", v.tokens_in)
      .integer("tokensOut", v.tokens_out)
      .real("tps", v.tps)
      .integer("ttftMs", v.ttft_ms)
      .integer("variantIndex", v.variant_index);
}

void append_backup_record(std::string& out, const Preset& v, std::size_t depth) {
  PrettyWriter(out, depth)
      .str("content", v.content)
      .integer("createdAt", v.created_at)
      .str("id", v.id)
      .str("name", v.name)
      .integer("sortOrder", v.sort_order)
      .integer("updatedAt", v.updated_at);
}

void append_backup_record(std::string& out, const Compaction& v, std::size_t depth) {
  PrettyWriter(out, depth)
      .str("conversationId", v.conversation_id)
      .integer("createdAt", v.created_at)
      .str("id", v.id)
      .str("summary", v.summary)
      .str("throughMessageId", v.through_message_id)
      .integer("updatedAt", v.updated_at);
}

// --- argument readers -------------------------------------------------------

namespace {

// Text is required and may not be null; each Opt kind accepts absence and null alike, both leaving
// the field empty.
enum class Kind { Text, OptText, OptInt, OptNumber, OptFlag };

struct FieldDef {
  const char* key;
  Kind kind;
};

using FieldValue = std::variant<std::monostate, std::string, std::int64_t, double, bool>;

// Names the value for a complaint in the form "<type> `<value>`": a string shows quoted, arrays
// and objects only by kind.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: {
      std::string s = "floating point `";
      append_double(s, v.get<double>());
      return s + "`";
    }
    case Json::value_t::string: {
      std::string s = "string ";
      append_json_string(s, v.get_ref<const std::string&>());
      return s;
    }
    case Json::value_t::array:
    case Json::value_t::binary: return "sequence";
    case Json::value_t::object: return "map";
    default: return "unsupported value";
  }
}

std::string wrong_type(const Json& v, std::string_view expected) {
  // wrong_type(true, "a string") gives "invalid type: boolean `true`, expected a string".
  return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

// Reads one integer as a signed 64-bit value; a complaint otherwise.
std::optional<std::string> read_i64(const Json& v, std::int64_t& out) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    // Unsigned values above the signed maximum, such as 9223372036854775808, are refused as an
    // invalid value.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return "invalid value: integer `" + std::to_string(u) + "`, expected i64";
    out = static_cast<std::int64_t>(u);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    out = v.get<std::int64_t>();
    return std::nullopt;
  }
  // Reals are refused even when whole: 1.0 gives "invalid type: floating point `1.0`, expected
  // i64".
  return wrong_type(v, "i64");
}

std::optional<std::string> read_field(const Json& v, Kind kind, FieldValue& out) {
  // Null leaves an optional field as monostate, meaning absent; for Text it falls through to the
  // string check and is refused.
  if (v.is_null() && kind != Kind::Text) return std::nullopt;
  switch (kind) {
    case Kind::Text:
    case Kind::OptText:
      if (!v.is_string()) return wrong_type(v, "a string");
      out = v.get<std::string>();
      return std::nullopt;
    case Kind::OptInt: {
      std::int64_t i = 0;
      if (auto complaint = read_i64(v, i)) return complaint;
      out = i;
      return std::nullopt;
    }
    case Kind::OptNumber:
      // Any JSON number is accepted here, integers included, and read as a double.
      if (!v.is_number()) return wrong_type(v, "f64");
      out = v.get<double>();
      return std::nullopt;
    case Kind::OptFlag:
      if (!v.is_boolean()) return wrong_type(v, "a boolean");
      out = v.get<bool>();
      return std::nullopt;
  }
  return std::nullopt;
}

// Reads a record by key (visited in byte order) or by position.
Result<std::vector<FieldValue>> read_record(const Json& value, std::string_view name,
                                            const std::vector<FieldDef>& fields) {
  // Every slot starts as monostate, so absent optional fields read back as empty.
  std::vector<FieldValue> values(fields.size());
  const std::string expected = "struct " + std::string(name);
  if (value.is_object()) {
    std::vector<std::pair<std::string_view, const Json*>> entries;
    entries.reserve(value.size());
    for (auto it = value.begin(); it != value.end(); ++it) entries.emplace_back(it.key(), &it.value());
    // Keys are checked in byte order, so when several fields are wrong the reported one does not
    // depend on the object's own order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, item] : entries) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        // Keys matching no field are skipped, so unknown members are ignored.
        if (key != fields[i].key) continue;
        if (seen[i]) return fail("duplicate field `" + std::string(key) + "`");
        seen[i] = true;
        if (auto complaint = read_field(*item, fields[i].kind, values[i])) return fail(*complaint);
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].kind == Kind::Text && !seen[i]) return fail("missing field `" + std::string(fields[i].key) + "`");
    return values;
  }
  if (value.is_array()) {
    // Each position must be present, optional ones included as null: ["chat","p","m"] for
    // NewConversation fails "invalid length 3, expected struct NewConversation with 6 elements".
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i >= value.size())
        return fail("invalid length " + std::to_string(i) + ", expected " + expected + " with " +
                    std::to_string(fields.size()) + " elements");
      if (auto complaint = read_field(value[i], fields[i].kind, values[i])) return fail(*complaint);
    }
    // Extra trailing elements are refused after all expected ones have been read.
    if (value.size() > fields.size())
      return fail("invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
    return values;
  }
  // Any other value is refused, e.g. "invalid type: string \"x\", expected struct
  // NewConversation".
  return fail(wrong_type(value, expected));
}

// Only called for Text fields, which read_record leaves holding a string whenever it succeeds.
std::string take_text(FieldValue& v) { return std::get<std::string>(std::move(v)); }
std::optional<std::string> take_opt_text(FieldValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return std::move(*s);
  return std::nullopt;
}
std::optional<std::int64_t> take_opt_int(const FieldValue& v) {
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  return std::nullopt;
}
std::optional<double> take_opt_number(const FieldValue& v) {
  if (auto* d = std::get_if<double>(&v)) return *d;
  return std::nullopt;
}
std::optional<bool> take_opt_flag(const FieldValue& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  return std::nullopt;
}

}  // namespace

Result<NewConversation> read_new_conversation(const Json& value) {
  // Indices into v follow this table's order.
  static const std::vector<FieldDef> fields = {{"mode", Kind::Text},         {"provider", Kind::Text},
                                               {"model", Kind::Text},        {"systemPrompt", Kind::OptText},
                                               {"workspace", Kind::OptText}, {"title", Kind::OptText}};
  PV_TRY(auto v, read_record(value, "NewConversation", fields));
  NewConversation r;
  r.mode = take_text(v[0]);
  r.provider = take_text(v[1]);
  r.model = take_text(v[2]);
  r.system_prompt = take_opt_text(v[3]);
  r.workspace = take_opt_text(v[4]);
  r.title = take_opt_text(v[5]);
  return r;
}

Result<ConversationPatch> read_conversation_patch(const Json& value) {
  // Every field is optional, so null and absence both leave a member empty, and an empty patch {}
  // is accepted.
  static const std::vector<FieldDef> fields = {
      {"title", Kind::OptText},     {"mode", Kind::OptText},   {"systemPrompt", Kind::OptText},
      {"workspace", Kind::OptText}, {"pinned", Kind::OptFlag}, {"model", Kind::OptText},
      {"provider", Kind::OptText}};
  PV_TRY(auto v, read_record(value, "ConversationPatch", fields));
  ConversationPatch r;
  r.title = take_opt_text(v[0]);
  r.mode = take_opt_text(v[1]);
  r.system_prompt = take_opt_text(v[2]);
  r.workspace = take_opt_text(v[3]);
  r.pinned = take_opt_flag(v[4]);
  r.model = take_opt_text(v[5]);
  r.provider = take_opt_text(v[6]);
  return r;
}

Result<NewMessage> read_new_message(const Json& value) {
  // Only id, attachments, reasoning, steps, status, model and createdAt may be left out.
  static const std::vector<FieldDef> fields = {
      {"id", Kind::OptText},          {"conversationId", Kind::Text}, {"parentId", Kind::Text},
      {"role", Kind::Text},           {"content", Kind::Text},        {"attachments", Kind::OptText},
      {"reasoning", Kind::OptText},   {"steps", Kind::OptText},       {"status", Kind::OptText},
      {"model", Kind::OptText},       {"createdAt", Kind::OptInt}};
  PV_TRY(auto v, read_record(value, "NewMessage", fields));
  NewMessage r;
  r.id = take_opt_text(v[0]);
  r.conversation_id = take_text(v[1]);
  r.parent_id = take_text(v[2]);
  r.role = take_text(v[3]);
  r.content = take_text(v[4]);
  r.attachments = take_opt_text(v[5]);
  r.reasoning = take_opt_text(v[6]);
  r.steps = take_opt_text(v[7]);
  r.status = take_opt_text(v[8]);
  r.model = take_opt_text(v[9]);
  r.created_at = take_opt_int(v[10]);
  return r;
}

Result<MessagePatch> read_message_patch(const Json& value) {
  static const std::vector<FieldDef> fields = {
      {"content", Kind::OptText},    {"reasoning", Kind::OptText}, {"steps", Kind::OptText},
      {"attachments", Kind::OptText}, {"status", Kind::OptText},   {"errorMessage", Kind::OptText},
      {"model", Kind::OptText},      {"thinkingMs", Kind::OptInt}, {"ttftMs", Kind::OptInt},
      {"tps", Kind::OptNumber},      {"tokensIn", Kind::OptInt},   {"tokensOut", Kind::OptInt}};
  PV_TRY(auto v, read_record(value, "MessagePatch", fields));
  MessagePatch r;
  r.content = take_opt_text(v[0]);
  r.reasoning = take_opt_text(v[1]);
  r.steps = take_opt_text(v[2]);
  r.attachments = take_opt_text(v[3]);
  r.status = take_opt_text(v[4]);
  r.error_message = take_opt_text(v[5]);
  r.model = take_opt_text(v[6]);
  r.thinking_ms = take_opt_int(v[7]);
  r.ttft_ms = take_opt_int(v[8]);
  r.tps = take_opt_number(v[9]);
  r.tokens_in = take_opt_int(v[10]);
  r.tokens_out = take_opt_int(v[11]);
  return r;
}

Result<std::vector<ConversationPreset>> read_preset_entries(const Json& value) {
  // An empty array gives an empty list; any value other than an array is refused.
  if (!value.is_array()) return fail(wrong_type(value, "a sequence"));
  std::vector<ConversationPreset> out;
  out.reserve(value.size());
  for (const auto& entry : value) {
    if (!entry.is_array()) return fail(wrong_type(entry, "a tuple of size 3"));
    // Reports how many elements were read before the tuple ran out: ["p"] gives "invalid length 1,
    // expected a tuple of size 3".
    const auto short_of = [&](std::size_t n) {
      return fail("invalid length " + std::to_string(n) + ", expected a tuple of size 3");
    };
    ConversationPreset p;
    if (entry.size() < 1) return short_of(0);
    if (!entry[0].is_string()) return fail(wrong_type(entry[0], "a string"));
    p.preset_id = entry[0].get<std::string>();
    if (entry.size() < 2) return short_of(1);
    // The sort order follows the i64 rules of read_i64, so reals and out-of-range integers are
    // refused.
    if (auto complaint = read_i64(entry[1], p.sort_order)) return fail(*complaint);
    if (entry.size() < 3) return short_of(2);
    if (!entry[2].is_boolean()) return fail(wrong_type(entry[2], "a boolean"));
    p.enabled = entry[2].get<bool>();
    // A fourth element is refused only after the first three have passed.
    if (entry.size() > 3)
      return fail("invalid length " + std::to_string(entry.size()) + ", expected fewer elements in array");
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace pv::store

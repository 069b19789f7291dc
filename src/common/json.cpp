/*
 * Parses JSON into ordered nlohmann values through a SAX builder that turns arrays under a "bytes"
 * key into binary values, and writes values back with binary shown as number arrays. Texts of 64
 * KiB or more first pass through lift_byte_arrays, which cuts each such array out with
 * decode_byte_array and leaves a marker string; the builder's string callback swaps each marker
 * back for its bytes. Smaller texts, and arrays the fast path rejects, are packed by the builder
 * element by element. The writer spells objects, arrays and binary by hand and leaves other values
 * to dump().
 */
#include "common/json.hpp"

#include <algorithm>
#include <charconv>
#include <random>
#include <vector>

namespace pv {
namespace {

// Stands in for a lifted byte array: a NUL, a per-process nonce, the index.
const std::string& lifted_marker() {
  // Built once per process; the random digits make it unlikely that an ordinary input string
  // starts with the marker.
  static const std::string marker = [] {
    std::random_device rd;
    return std::string(1, '\0') + "pv-bytes-" + std::to_string(rd()) + std::to_string(rd()) + ":";
  }();
  return marker;
}

// A DOM builder for nlohmann's SAX interface that packs byte arrays.
class PackingBuilder final : public nlohmann::json_sax<Json> {
 public:
  // root_ is assigned once, when the outermost value closes; lifted holds the bytes whose markers
  // may appear in the text.
  PackingBuilder(Json& root, std::vector<Bytes> lifted) : root_(root), lifted_(std::move(lifted)) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override {
    // In a packing array each unsigned value up to 255 becomes one byte; the first larger one
    // turns the bytes so far back into numbers and the array goes on as an ordinary array.
    if (!stack_.empty() && stack_.back().packing) {
      Frame& f = stack_.back();
      if (v <= 255) {
        f.bytes.push_back(static_cast<std::uint8_t>(v));
        return true;
      }
      unpack(f);
    }
    return put(Json(v));
  }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override {
    const std::string& marker = lifted_marker();
    // Only a string longer than the marker and starting with it is checked; an index outside
    // lifted leaves it as ordinary text.
    if (!lifted_.empty() && v.size() > marker.size() && v.compare(0, marker.size(), marker) == 0) {
      std::size_t index = std::stoul(v.substr(marker.size()));
      if (index < lifted_.size()) return put(Json::binary(std::move(lifted_[index])));
    }
    return put(Json(std::move(v)));
  }
  bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) override {
    // Object frames never pack; key holds the latest key read, used by put.
    stack_.push_back(Frame{Json::object(), {}, {}, false});
    return true;
  }
  bool key(string_t& k) override {
    stack_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }

  bool start_array(std::size_t) override {
    // Packing starts only for an array that is the direct value of a "bytes" key in an object.
    const bool packing = !stack_.empty() && stack_.back().value.is_object() && stack_.back().key == "bytes";
    stack_.push_back(Frame{Json::array(), {}, {}, packing});
    return true;
  }
  bool end_array() override {
    Frame& f = stack_.back();
    // If only small unsigned values arrived, the array becomes one binary value; an empty array
    // under "bytes" becomes an empty binary value.
    if (f.packing) {
      f.value = Json::binary(std::move(f.bytes));
      f.packing = false;
    }
    return close();
  }

  // Returning false makes sax_parse answer false; the message is kept for parse_json.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    error_ = ex.what();
    (void)position;
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  struct Frame {
    Json value;
    std::string key;
    Bytes bytes;
    bool packing;
  };

  // Appends the collected bytes as numbers in order and frees the buffer. Example: bytes {1,2}
  // then 300 gives [1,2,300].
  static void unpack(Frame& f) {
    for (auto b : f.bytes) f.value.push_back(b);
    f.bytes.clear();
    f.bytes.shrink_to_fit();
    f.packing = false;
  }

  // Any non-byte value in a packing array unpacks it first so element order is kept; a repeated
  // object key overwrites the earlier value.
  bool put(Json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Frame& f = stack_.back();
    if (f.packing) unpack(f);
    if (f.value.is_object()) {
      f.value[f.key] = std::move(v);
    } else {
      f.value.push_back(std::move(v));
    }
    return true;
  }

  // Hands the finished container to its parent frame, or to root_ when none is left.
  bool close() {
    Json done = std::move(stack_.back().value);
    stack_.pop_back();
    return put(std::move(done));
  }

  Json& root_;
  std::vector<Bytes> lifted_;
  std::vector<Frame> stack_;
  std::string error_;
};

// Decodes "[n,n,…]" of integers 0-255 starting at text[at] == '['. Answers
// the position after ']' or npos when the array holds anything else.
std::size_t decode_byte_array(std::string_view text, std::size_t at, Bytes& out) {
  // The first ']' ends the array; anything but digits, commas and whitespace before it fails, so
  // nested arrays and strings never pass.
  const std::size_t close = text.find(']', at);
  if (close == std::string_view::npos) return close;
  out.clear();
  // Commas plus one bounds the element count from above.
  out.reserve(static_cast<std::size_t>(std::count(text.begin() + at, text.begin() + close, ',')) + 1);
  auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  std::size_t i = at + 1;
  while (i < close && space(text[i])) ++i;
  // Only whitespace between the brackets: an empty byte array.
  if (i == close) return close + 1;
  for (;;) {
    unsigned value = 0;
    std::size_t digits = 0;
    while (i < close && text[i] >= '0' && text[i] <= '9' && digits < 4) value = value * 10 + (text[i++] - '0'), ++digits;
    // Reading stops at four digits so an overlong number fails here; empty elements, values over
    // 255 and leading zeros such as "07" fail too, while "0" alone passes.
    if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[i - digits] == '0')) return std::string_view::npos;
    out.push_back(static_cast<std::uint8_t>(value));
    while (i < close && space(text[i])) ++i;
    if (i == close) return close + 1;
    if (text[i] != ',') return std::string_view::npos;
    ++i;
    while (i < close && space(text[i])) ++i;
  }
}

// For large texts, byte arrays under "bytes" are lifted out with a tight loop
// and replaced by marker strings; the generic parser then sees a small text.
std::string lift_byte_arrays(std::string_view text, std::vector<Bytes>& lifted) {
  std::string rest;
  std::size_t copied = 0;
  bool in_string = false;
  Bytes bytes;
  // Scans only outside strings; a backslash skips the next character so an escaped quote does not
  // end a string.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c != '"') continue;
    // Any other string is skipped whole as ordinary text.
    if (text.compare(i, 7, "\"bytes\"") != 0) {
      in_string = true;
      continue;
    }
    std::size_t j = i + 7;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\n' || text[j] == '\r' || text[j] == '\t')) ++j;
    // "bytes" not followed by ':', such as a string value, is stepped over: i += 6 plus the loop's
    // ++i lands just past its closing quote.
    if (j >= text.size() || text[j] != ':') {
      i += 6;
      continue;
    }
    ++j;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\n' || text[j] == '\r' || text[j] == '\t')) ++j;
    // Arrays the tight loop rejects stay in the text for the builder to handle.
    std::size_t end = j < text.size() && text[j] == '[' ? decode_byte_array(text, j, bytes) : std::string_view::npos;
    if (end == std::string_view::npos) {
      i += 6;
      continue;
    }
    if (rest.empty()) rest.reserve(text.size() - (end - j) + 64);
    rest.append(text.substr(copied, j - copied));
    rest += "\"\\u0000" + lifted_marker().substr(1) + std::to_string(lifted.size()) + "\"";
    lifted.push_back(std::move(bytes));
    bytes = Bytes();
    copied = end;
    // With the loop's ++i, scanning resumes at end, just past ']'.
    i = end - 1;
  }
  // No lift: the empty result makes parse_json keep the original text.
  if (lifted.empty()) return {};
  rest.append(text.substr(copied));
  return rest;
}

constexpr std::size_t kLiftThreshold = 64 * 1024;

}  // namespace

Result<Json> parse_json(std::string_view text) {
  std::vector<Bytes> lifted;
  std::string rest;
  if (text.size() >= kLiftThreshold) {
    rest = lift_byte_arrays(text, lifted);
    // text now views rest, which lives until this function returns.
    if (!lifted.empty()) text = rest;
  }
  Json root;
  PackingBuilder builder(root, std::move(lifted));
  bool ok = false;
  try {
    // sax_parse may throw as well as answer false; both become a Failure.
    ok = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& ex) {
    return fail(ex.what());
  }
  if (!ok) return fail(builder.error().empty() ? "invalid JSON" : builder.error());
  return root;
}

void append_json_string(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

void append_json_text(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      // ordered_json iterates in insertion order, so keys come out as inserted.
      for (const auto& [k, v] : value.items()) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(out, k);
        out.push_back(':');
        append_json_text(out, v);
      }
      out.push_back('}');
      break;
    }
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& v : value) {
        if (!first) out.push_back(',');
        first = false;
        append_json_text(out, v);
      }
      out.push_back(']');
      break;
    }
    case Json::value_t::binary: {
      const auto& bytes = value.get_binary();
      // Reserves the worst case: three digits and a comma per byte, plus the brackets.
      out.reserve(out.size() + bytes.size() * 4 + 2);
      out.push_back('[');
      char buf[4];
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.push_back(',');
        // Four chars hold any value 0-255, so to_chars has room.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(bytes[i]));
        (void)ec;
        out.append(buf, end);
      }
      out.push_back(']');
      break;
    }
    case Json::value_t::string:
      // nlohmann validates UTF-8 on output; replace bad sequences rather than throw.
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      break;
    default:
      out += value.dump();
  }
}

std::string to_json_text(const Json& value) {
  std::string out;
  append_json_text(out, value);
  return out;
}

}  // namespace pv

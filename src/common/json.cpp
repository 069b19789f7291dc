#include "common/json.hpp"

#include <charconv>
#include <vector>

namespace pv {
namespace {

// A DOM builder for nlohmann's SAX interface that packs byte arrays.
class PackingBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit PackingBuilder(Json& root) : root_(root) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override {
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
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) override {
    stack_.push_back(Frame{Json::object(), {}, {}, false});
    return true;
  }
  bool key(string_t& k) override {
    stack_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }

  bool start_array(std::size_t) override {
    const bool packing = !stack_.empty() && stack_.back().value.is_object() && stack_.back().key == "bytes";
    stack_.push_back(Frame{Json::array(), {}, {}, packing});
    return true;
  }
  bool end_array() override {
    Frame& f = stack_.back();
    if (f.packing) {
      f.value = Json::binary(std::move(f.bytes));
      f.packing = false;
    }
    return close();
  }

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

  static void unpack(Frame& f) {
    for (auto b : f.bytes) f.value.push_back(b);
    f.bytes.clear();
    f.bytes.shrink_to_fit();
    f.packing = false;
  }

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

  bool close() {
    Json done = std::move(stack_.back().value);
    stack_.pop_back();
    return put(std::move(done));
  }

  Json& root_;
  std::vector<Frame> stack_;
  std::string error_;
};

}  // namespace

Result<Json> parse_json(std::string_view text) {
  Json root;
  PackingBuilder builder(root);
  bool ok = false;
  try {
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
      out.reserve(out.size() + bytes.size() * 4 + 2);
      out.push_back('[');
      char buf[4];
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.push_back(',');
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

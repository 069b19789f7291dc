/*
 * Parses JSON text into SortedJson by recursive descent over a byte index, throwing a JsonFault on
 * any fault, which the two read_json_document entry points catch and return as a failure message.
 * value dispatches on the first non-space byte to literals, numbers, strings, arrays and objects,
 * and array and object track nesting through depth_left_. With a StreamedMembers, array members of
 * the top-level object whose key is listed are handed to its callbacks element by element instead
 * of being stored. A fault's line and column are worked out only when it is raised.
 */
#include "agent/db/json_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace pv::store {
namespace {

constexpr int kMaxDepth = 128;  // the 128th opening bracket is refused

// Thrown from any depth and caught only by read_json_document.
struct JsonFault {
  std::string message;
};

class Reader {
 public:
  Reader(std::string_view s, const StreamedMembers* streamed) : s_(s), streamed_(streamed) {}

  SortedJson document() {
    SortedJson v = value();
    if (peek_past_space() >= 0) throw peek_error("trailing characters");
    return v;
  }

 private:
  // Bytes are read as unsigned, so no byte of the input can be mistaken for the -1 end marker.
  int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }
  int peek_past_space() {
    for (;;) {
      int c = peek();
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') ++i_;
      else return c;
    }
  }

  JsonFault error_at(std::size_t index, const char* what) const {
    std::size_t line = 1, column = 0;
    for (std::size_t k = 0; k < index && k < s_.size(); ++k) {
      if (s_[k] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    return JsonFault{std::string(what) + " at line " + std::to_string(line) + " column " + std::to_string(column)};
  }
  // Where reading stopped: after the last byte taken, or on the byte looked at.
  JsonFault error(const char* what) const { return error_at(i_, what); }
  // Takes in the byte being looked at, clamped to the input length, so the column points at the
  // offending byte.
  JsonFault peek_error(const char* what) const { return error_at(std::min(s_.size(), i_ + 1), what); }

  SortedJson value() {
    int c = peek_past_space();
    switch (c) {
      case -1: throw peek_error("EOF while parsing a value");
      // The first letter is consumed here and ident checks the rest: "nul" fails as EOF and "nulx"
      // as expected ident.
      case 'n': ++i_; ident("ull"); return SortedJson(nullptr);
      case 't': ++i_; ident("rue"); return SortedJson(true);
      case 'f': ++i_; ident("alse"); return SortedJson(false);
      // The minus sign is consumed here; number steps back one byte so the literal keeps it.
      case '-': ++i_; return number(false);
      case '"': ++i_; return SortedJson(string());
      case '[': return array();
      case '{': return object();
      default:
        if (c >= '0' && c <= '9') return number(true);
        throw peek_error("expected value");
    }
  }

  void ident(const char* rest) {
    for (const char* p = rest; *p; ++p) {
      if (i_ >= s_.size()) throw error("EOF while parsing a value");
      char c = s_[i_++];
      if (c != *p) throw error("expected ident");
    }
  }

  void enter() {
    // The depth is checked before the bracket is consumed, so the fault's column falls on that
    // bracket.
    if (--depth_left_ == 0) throw peek_error("recursion limit exceeded");
    ++i_;
  }

  SortedJson array(const std::string* streamed_key = nullptr) {
    enter();
    SortedJson out = SortedJson::array();
    bool first = true;
    for (;;) {
      int c = peek_past_space();
      if (c == ']') break;
      // A comma is accepted only after an element, so "[,1]" fails as expected value when the
      // comma is read as a value.
      if (c == ',' && !first) {
        ++i_;
        c = peek_past_space();
      } else if (c == -1) {
        throw peek_error("EOF while parsing a list");
      } else if (!first) {
        throw peek_error("expected `,` or `]`");
      }
      first = false;
      // "[1,]" is refused here rather than read as an empty last element.
      if (c == ']') throw peek_error("trailing comma");
      if (c == -1) throw peek_error("EOF while parsing a value");
      // A streamed element goes to the callback and is not stored, so the member ends up as an
      // empty array.
      if (streamed_key) streamed_->element(*streamed_key, value());
      else out.push_back(value());
    }
    // Consumes the closing bracket and gives back the depth taken by enter.
    ++i_;
    ++depth_left_;
    return out;
  }

  SortedJson object() {
    enter();
    SortedJson out = SortedJson::object();
    bool first = true;
    for (;;) {
      int c = peek_past_space();
      if (c == '}') break;
      if (c == ',' && !first) {
        ++i_;
        c = peek_past_space();
      } else if (c == -1) {
        throw peek_error("EOF while parsing an object");
      } else if (!first) {
        throw peek_error("expected `,` or `}`");
      }
      first = false;
      if (c == '}') throw peek_error("trailing comma");
      if (c == -1) throw peek_error("EOF while parsing a value");
      if (c != '"') throw peek_error("key must be a string");
      ++i_;
      std::string key = string();
      c = peek_past_space();
      if (c == -1) throw peek_error("EOF while parsing an object");
      if (c != ':') throw peek_error("expected `:`");
      ++i_;
      // depth_left_ equals kMaxDepth - 1 only inside the outermost container, so only members of
      // the top-level object can be streamed; start runs even when the value turns out not to be
      // an array, which is then stored normally.
      if (streamed_ && depth_left_ == kMaxDepth - 1 && is_streamed(key)) {
        streamed_->start(key);
        if (peek_past_space() == '[') {
          out[key] = array(&key);
          continue;
        }
      }
      // Assigning by key makes a later duplicate replace the earlier value.
      out[key] = value();
    }
    ++i_;
    ++depth_left_;
    return out;
  }

  unsigned hex4() {
    // With fewer than four bytes left the index moves to the end, so the EOF fault points past the
    // input.
    if (s_.size() - i_ < 4) {
      i_ = s_.size();
      throw error("EOF while parsing a string");
    }
    unsigned v = 0;
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_ + k];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
      else ok = false;
    }
    // The four bytes are consumed before a bad digit is reported, so the column lands after them.
    i_ += 4;
    if (!ok) throw error("invalid escape");
    return v;
  }

  static void put_utf8(std::string& out, unsigned cp) {
    // Writes the code point in 1 to 4 UTF-8 bytes; 0xE9 becomes 0xC3 0xA9.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // After the opening quote; the text is known to be valid UTF-8.
  std::string string() {
    std::string out;
    for (;;) {
      std::size_t start = i_;
      // Copies each run of ordinary bytes in one append instead of byte by byte.
      while (i_ < s_.size()) {
        unsigned char c = static_cast<unsigned char>(s_[i_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++i_;
      }
      out.append(s_.substr(start, i_ - start));
      if (i_ == s_.size()) throw error("EOF while parsing a string");
      char c = s_[i_++];
      if (c == '"') return out;
      // Raw bytes below 0x20 are refused; they must be written as escapes.
      if (c != '\\') throw error("control character (\\u0000-\\u001F) found while parsing a string");
      if (i_ >= s_.size()) throw error("EOF while parsing a string");
      char e = s_[i_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          unsigned n = hex4();
          // A low surrogate with no high surrogate before it is refused.
          if (n >= 0xDC00 && n <= 0xDFFF) throw error("lone leading surrogate in hex escape");
          if (n < 0xD800 || n > 0xDBFF) {
            put_utf8(out, n);
            break;
          }
          if (i_ >= s_.size()) throw error("EOF while parsing a string");
          if (s_[i_] != '\\') {
            ++i_;
            throw error("unexpected end of hex escape");
          }
          ++i_;
          if (i_ >= s_.size()) throw error("EOF while parsing a string");
          if (s_[i_] != 'u') {
            ++i_;
            throw error("unexpected end of hex escape");
          }
          ++i_;
          unsigned n2 = hex4();
          if (n2 < 0xDC00 || n2 > 0xDFFF) throw error("lone leading surrogate in hex escape");
          put_utf8(out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
          break;
        }
        default: throw error("invalid escape");
      }
    }
  }

  // After an optional minus sign.
  SortedJson number(bool positive) {
    // Covers the minus sign already consumed by value, so the text handed to strtod or strtoll
    // includes it.
    const std::size_t start = positive ? i_ : i_ - 1;
    if (i_ >= s_.size()) throw error("EOF while parsing a value");
    char first = s_[i_++];
    if (first == '0') {
      int c = peek();
      // A leading zero may not be followed by a digit, so "01" is refused.
      if (c >= '0' && c <= '9') throw peek_error("invalid number");
    } else if (first < '1' || first > '9') {
      throw error("invalid number");
    }
    bool integral = true;
    while (peek() >= '0' && peek() <= '9') ++i_;
    if (peek() == '.') {
      integral = false;
      ++i_;
      bool digit = false;
      while (peek() >= '0' && peek() <= '9') {
        ++i_;
        digit = true;
      }
      // "1." at the end fails as EOF and "1.x" as invalid number.
      if (!digit) throw peek_error(peek() < 0 ? "EOF while parsing a value" : "invalid number");
    }
    if (peek() == 'e' || peek() == 'E') {
      integral = false;
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (i_ >= s_.size()) throw error("EOF while parsing a value");
      char d = s_[i_++];
      // The exponent needs at least one digit after its optional sign.
      if (d < '0' || d > '9') throw error("invalid number");
      while (peek() >= '0' && peek() <= '9') ++i_;
    }
    std::string literal(s_.substr(start, i_ - start));
    if (integral) {
      // Whole numbers stay integers while they fit; "-0" and larger ones are reals.
      errno = 0;
      if (positive) {
        unsigned long long u = std::strtoull(literal.c_str(), nullptr, 10);
        // On overflow errno is set, and the literal falls through to be read as a real:
        // 18446744073709551616 becomes a double.
        if (errno == 0) return SortedJson(static_cast<std::uint64_t>(u));
      } else if (literal != "-0") {
        long long v = std::strtoll(literal.c_str(), nullptr, 10);
        if (errno == 0) return SortedJson(static_cast<std::int64_t>(v));
      }
    }
    double d = std::strtod(literal.c_str(), nullptr);
    // Literals beyond the double range such as 1e400 are refused instead of stored as infinity.
    if (!std::isfinite(d)) throw error("number out of range");
    return SortedJson(d);
  }

  bool is_streamed(const std::string& key) const {
    for (const auto& k : streamed_->keys)
      if (k == key) return true;
    return false;
  }

  std::string_view s_;
  const StreamedMembers* streamed_;
  std::size_t i_ = 0;
  int depth_left_ = kMaxDepth;
};

}  // namespace

Result<SortedJson> read_json_document(std::string_view text) {
  try {
    // Without StreamedMembers every member is kept in the tree.
    return Reader(text, nullptr).document();
  } catch (const JsonFault& fault) {
    return fail(fault.message);
  }
}

Result<SortedJson> read_json_document(std::string_view text, const StreamedMembers& streamed) {
  try {
    return Reader(text, &streamed).document();
  } catch (const JsonFault& fault) {
    return fail(fault.message);
  }
}

}  // namespace pv::store

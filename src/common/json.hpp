#pragma once
// JSON as the commands see it. Objects keep their insertion order so records
// are written with their keys in declaration order.
//
// Byte arrays: an array under the key "bytes" whose elements are all integers
// 0-255 is parsed straight into a binary value (one byte per element instead
// of a node per element), and binary values are written back as arrays of
// numbers. Always write command values with `to_json_text`, never `dump()`.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace pv {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// A value already serialised by a writer that must control every byte.
struct RawJson {
  std::string text;
};

// Parses one JSON text; the failure message carries the parser's reason.
Result<Json> parse_json(std::string_view text);

// Compact JSON text; binary values become arrays of numbers.
std::string to_json_text(const Json& value);
void append_json_text(std::string& out, const Json& value);

// JSON string literal with the standard escapes (quotes included).
void append_json_string(std::string& out, std::string_view text);

// A JSON integer that fits in 64 signed bits; any other value (a float is a
// fraction, a larger number does not fit) gives nothing. Works for every
// nlohmann JSON flavour.
template <class AnyJson>
std::optional<std::int64_t> strict_json_integer(const AnyJson& v) {
  if (v.is_number_unsigned()) {
    auto u = v.template get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.template get<std::int64_t>();
  return std::nullopt;
}

}  // namespace pv

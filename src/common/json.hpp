#pragma once
// JSON as the commands see it. Objects keep their insertion order so records
// are written with their keys in declaration order.
//
// Byte arrays: an array under the key "bytes" whose elements are all integers
// 0-255 is parsed straight into a binary value (one byte per element instead
// of a node per element), and binary values are written back as arrays of
// numbers. Always write command values with `to_json_text`, never `dump()`.
#include <nlohmann/json.hpp>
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

}  // namespace pv

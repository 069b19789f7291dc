#pragma once
// UTF-8 helpers of the store: Unicode White_Space trimming, cuts by scalar
// values, UTF-16 lengths and lossy decoding of path bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8_lossy.hpp"

namespace pv::store {

// The 25 code points of Unicode's White_Space property.
bool is_white_space(char32_t c);

// Decodes valid UTF-8 into scalar values (input is assumed valid).
std::u32string utf8_to_u32(std::string_view text);
using pv::append_utf8;
std::string u32_to_utf8(std::u32string_view text);

// `text` with White_Space trimmed from both ends.
std::string_view trim_white_space(std::string_view text);
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// The first `max_chars` scalar values of valid UTF-8 text.
std::string_view cut_chars(std::string_view text, std::size_t max_chars);

// Length in UTF-16 code units.
std::size_t utf16_length(std::u32string_view text);

// Whether the bytes are valid UTF-8 (NUL allowed, no surrogates or overlongs).
using pv::is_valid_utf8;

// Valid UTF-8 with each maximal invalid subsequence replaced by U+FFFD.
using pv::utf8_lossy;

}  // namespace pv::store

#pragma once
// Text rules shared by the agent tools: lossy UTF-8, Unicode white space,
// character counts, the line rule and the output cut.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8_lossy.hpp"

namespace pv::tools {

// UTF-8 with every invalid sequence (maximal subpart) replaced by U+FFFD.
using pv::utf8_lossy;
// utf8_lossy, then every U+FEFF at the very start removed.
std::string decode_text_lossy(std::string_view bytes);
using pv::is_valid_utf8;

// The 25 code points of Unicode's White_Space property.
bool is_unicode_space(char32_t c);
// Valid UTF-8 in; trims Unicode white space.
std::string_view trim_unicode(std::string_view text);
std::string_view trim_end_unicode(std::string_view text);
// Unicode scalar values in valid UTF-8.
std::size_t count_chars(std::string_view text);

// Split at "\n"; a "\r" right before it belongs to the line end; no empty line
// after a final "\n"; an empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

// Keeps the first `limit` characters and appends the cut notice.
std::string truncate_chars(std::string text, std::size_t limit);
inline constexpr std::size_t kOutputCut = 30000;

// "1023 B", "1.5 KB", "1.0 MB".
std::string size_text(std::uint64_t bytes);

// ASCII-only lower-casing.
std::string ascii_lower(std::string_view s);
// Unicode lower-casing, independent of the locale.
std::string unicode_lower(std::string_view s);

}  // namespace pv::tools

/*
 * Provides UTF-8 helpers for the store. A strict decoder turns text into code points, with U+FFFD
 * for each bad sequence. Further helpers trim Unicode white space at both ends, cut text to a
 * number of characters and count UTF-16 units. trim_white_space and utf8_to_u32 share sequence_at,
 * so both apply the same validity rules.
 */
#include "agent/db/text_util.hpp"

namespace pv::store {

// Matches the Unicode White_Space set: the controls 0x09 to 0x0D, space, NEL, no-break spaces, the
// general-punctuation spaces and the ideographic space.
bool is_white_space(char32_t c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// Length of the valid sequence at `i`, or 0 when it is invalid; `maximal` is
// the length of the longest valid prefix (at least 1) used for replacement.
std::size_t sequence_at(std::string_view s, std::size_t i, char32_t* out, std::size_t* maximal) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  *maximal = 1;
  if (c < 0x80) {
    *out = c;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;
  // Lead bytes C0, C1 and F5 upward never start a sequence. The narrowed second-byte ranges after
  // E0 and F0 reject overlong forms, after ED reject surrogates, and after F4 reject values above
  // U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    // A sequence cut off by the end of the text is invalid; maximal still counts the bytes
    // accepted so far.
    if (i + k >= s.size()) return 0;
    unsigned char t = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (t < l || t > h) return 0;
    cp = (cp << 6) | (t & 0x3F);
    *maximal = k + 1;
  }
  *out = cp;
  return len;
}

}  // namespace

std::u32string utf8_to_u32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    std::size_t maximal;
    std::size_t n = sequence_at(text, i, &cp, &maximal);
    // Each invalid maximal prefix becomes one U+FFFD. For example, the bytes E2 82 41 give U+FFFD
    // followed by 'A'.
    if (n == 0) {
      out.push_back(0xFFFD);
      i += maximal;
    } else {
      out.push_back(cp);
      i += n;
    }
  }
  return out;
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    char32_t cp;
    std::size_t maximal;
    std::size_t n = sequence_at(text, begin, &cp, &maximal);
    if (n == 0 || !is_white_space(cp)) break;
    begin += n;
  }
  while (end > begin) {
    // Steps back over continuation bytes to a lead byte. The tail counts as white space only if a
    // valid sequence ends exactly at end.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    char32_t cp;
    std::size_t maximal;
    std::size_t n = sequence_at(text, start, &cp, &maximal);
    if (n == 0 || start + n != end || !is_white_space(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// Counts characters by lead bytes without validating them. For example, "aé b" with max_chars 2
// returns "aé", which is three bytes, and max_chars 0 returns an empty view.
std::string_view cut_chars(std::string_view text, std::size_t max_chars) {
  std::size_t i = 0, count = 0;
  while (i < text.size()) {
    if (count == max_chars) return text.substr(0, i);
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  return text;
}

std::size_t utf16_length(std::u32string_view text) {
  std::size_t n = 0;
  // Code points above the Basic Multilingual Plane take two UTF-16 units.
  for (char32_t c : text) n += c >= 0x10000 ? 2 : 1;
  return n;
}

}  // namespace pv::store

/*
 * Text helpers shared by the tools: lossy decoding, byte-order-mark removal, Unicode white-space
 * trimming, character counting, line splitting, truncation, size formatting and lower-casing. The
 * trimming functions step over whole scalars with next_cp and prev_start, so they assume valid
 * UTF-8 such as utf8_lossy produces. Counting and truncation treat every byte that is not of the
 * form 10xxxxxx as the start of a character, so a cut never splits one.
 */
#include "agent/tools/text.hpp"

#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <cstdio>

namespace pv::tools {
namespace {

// Decodes one scalar from valid UTF-8 at `i`, advancing it.
char32_t next_cp(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) { ++i; return b; }
  // n is the number of continuation bytes, and 0x3F >> n keeps the lead's payload bits. For C3 A9,
  // n = 1, c = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t c = b & (0x3F >> n);
  ++i;
  // Stops at the end of the text if the sequence is cut short there.
  for (int k = 0; k < n && i < s.size(); ++k, ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return c;
}

// Start of the scalar that ends at `end` (exclusive).
std::size_t prev_start(std::string_view s, std::size_t end) {
  // end must be greater than 0; the loop steps back over 10xxxxxx bytes to reach the lead byte.
  std::size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

std::string decode_text_lossy(std::string_view bytes) {
  std::string text = utf8_lossy(bytes);
  std::size_t skip = 0;
  while (text.compare(skip, 3, "\xEF\xBB\xBF") == 0) skip += 3;
  if (skip) text.erase(0, skip);
  return text;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_end_unicode(std::string_view t) {
  std::size_t end = t.size();
  while (end > 0) {
    std::size_t start = prev_start(t, end);
    std::size_t j = start;
    // Only the scalar that ends at `end` is tested; the loop stops at the first one that is not
    // white space.
    if (!is_unicode_space(next_cp(t, j))) break;
    end = start;
  }
  return t.substr(0, end);
}

std::string_view trim_unicode(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t j = i;
    if (!is_unicode_space(next_cp(t, j))) break;
    i = j;
  }
  // Leading white space is removed first, then trailing white space from the rest.
  return trim_end_unicode(t.substr(i));
}

std::size_t count_chars(std::string_view t) {
  std::size_t n = 0;
  for (char c : t) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::size_t end = nl;
    // For "a\r\nb\n" this yields {"a", "b"}.
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = nl + 1;
  }
  return lines;
}

std::string truncate_chars(std::string text, std::size_t limit) {
  std::size_t n = count_chars(text);
  if (n <= limit) return text;
  std::size_t seen = 0, i = 0;
  // With limit 2 and "añb", i stops at the lead byte of 'b' (i = 3), keeping "añ".
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == limit) break;
      ++seen;
    }
  }
  text.resize(i);
  text += "\n\n… 输出已截断（原文 " + std::to_string(n) + " 字符，仅保留前 " + std::to_string(limit) + "）";
  return text;
}

std::string size_text(std::uint64_t bytes) {
  // 1536 gives "1.5 KB"; 1048576 gives "1.0 MB".
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double v = static_cast<double>(bytes) / 1024.0;
  const char* unit = "KB";
  if (v >= 1024.0) { v /= 1024.0; unit = "MB"; }
  if (v >= 1024.0) { v /= 1024.0; unit = "GB"; }
  char buf[64];
  // glibc rounds the exact binary value, ties to even, as the format asks.
  std::snprintf(buf, sizeof buf, "%.1f %s", v, unit);
  return buf;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string unicode_lower(std::string_view s) {
  bool ascii = true;
  for (char c : s) ascii &= static_cast<unsigned char>(c) < 0x80;
  // Pure ASCII text never reaches ICU.
  if (ascii) return ascii_lower(s);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // The root locale keeps the result the same under any user locale.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace pv::tools

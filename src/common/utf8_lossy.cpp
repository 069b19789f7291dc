/*
 * Checks and repairs UTF-8 text, and encodes single code points. valid_len accepts one well-formed
 * sequence at a time. It narrows the allowed range of the second byte to reject overlong forms,
 * surrogates and values past U+10FFFF. When a sequence fails, it reports how many bytes make up
 * the maximal invalid subpart. is_valid_utf8 and utf8_lossy both step through the text with it:
 * valid runs are copied unchanged, and utf8_lossy writes one U+FFFD per invalid subpart.
 */
#include "common/utf8_lossy.hpp"

#include <cstdint>

namespace pv {
namespace {

// Length of the valid sequence at `i`, or 0 with `bad` set to the length of
// the maximal invalid subpart to replace.
std::size_t valid_len(std::string_view s, std::size_t i, std::size_t& bad) {
  auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t c = b(i);
  bad = 1;
  if (c < 0x80) return 1;
  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xBF;
  // Continuation bytes used as a lead, and leads C0, C1 and F5 and above, all fall to the final
  // else with bad left at 1.
  if (c >= 0xC2 && c <= 0xDF) need = 1;
  else if (c == 0xE0) need = 2, lo = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC) need = 2;
  else if (c == 0xED) need = 2, hi = 0x9F;
  else if (c >= 0xEE && c <= 0xEF) need = 2;
  else if (c == 0xF0) need = 3, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) need = 3;
  else if (c == 0xF4) need = 3, hi = 0x8F;
  else return 0;
  // Example: "\xE2\x82" at the end of the text passes k=1, then k=2 runs past the end, so bad=2
  // and both bytes become a single U+FFFD.
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) { bad = k; return 0; }
    std::uint8_t x = b(i + k);
    std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    // Example: ED A0 fails here because A0 exceeds hi 9F, so bad=1; the A0 is then rejected as a
    // lead byte, giving two replacements.
    if (x < l || x > h) { bad = k; return 0; }
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0, bad = 0;
  while (i < s.size()) {
    std::size_t n = valid_len(s, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view s, bool* replaced) {
  if (replaced) *replaced = false;
  // The common all-valid case is returned as a plain copy, with replaced left false.
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  // A one-byte invalid subpart grows to three bytes of U+FFFD, so the extra 16 bytes only cover a
  // few replacements before the string reallocates.
  out.reserve(s.size() + 16);
  std::size_t i = 0, bad = 0;
  while (i < s.size()) {
    std::size_t n = valid_len(s, i, bad);
    if (n) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      if (replaced) *replaced = true;
      i += bad;
    }
  }
  return out;
}

// The branch is picked by magnitude alone, so callers must pass a scalar value; example: U+20AC
// takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace pv

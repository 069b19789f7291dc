/*
 * Searches conversations for a case-insensitive substring, first in message content and then in
 * titles, and locates the match for a short excerpt. The query is trimmed, lowercased with ICU's
 * full mapping and escaped into a LIKE pattern compared against lower() of the stored text.
 * build_snippet then finds the match again with a character-by-character comparison. At most one
 * hit is kept per conversation, content hits come before title-only hits, and the total is capped
 * at limit. Match offsets are in UTF-16 code units.
 */
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <unordered_set>

#include "agent/db/store.hpp"
#include "agent/db/store_internal.hpp"
#include "agent/db/text_util.hpp"

namespace pv::store {

namespace {

// These are context widths in code points, kept before the match start and after the match end.
constexpr std::size_t kBefore = 40;
constexpr std::size_t kAfter = 60;

// Code points from U+10000 up become surrogate pairs. For example, U+1F600 gives 0xD83D followed
// by 0xDE00.
std::u16string to_u16(std::u32string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::u16string icu_lower(const std::u16string& text) {
  if (text.empty()) return text;
  // The buffer allows three units per input unit plus four for expanding mappings. If ICU still
  // reports a failure such as overflow, the text comes back unlowered.
  std::u16string out(text.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strToLower(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                           reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), "", &status);
  if (U_FAILURE(status)) return text;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The full lowercase mapping of a whole text (root locale, context-sensitive).
std::string lower_full(std::string_view text) {
  std::u16string lowered = icu_lower(to_u16(utf8_to_u32(text)));
  std::u32string out;
  out.reserve(lowered.size());
  // Rebuilds code points from surrogate pairs; a lone surrogate is kept as its own value.
  for (std::size_t i = 0; i < lowered.size();) {
    char32_t c = lowered[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < lowered.size() && lowered[i] >= 0xDC00 && lowered[i] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (lowered[i++] - 0xDC00);
    out.push_back(c);
  }
  return u32_to_utf8(out);
}

// The first character of a character's full lowercase mapping.
char32_t lower_first(char32_t c) {
  // ASCII is handled without ICU.
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  // Keeping only the first character of multi-character mappings keeps text and query aligned
  // one-to-one. For example, U+0130 lowercases to 'i' plus a combining dot, and only 'i' is
  // compared.
  std::u16string lowered = icu_lower(to_u16(std::u32string(1, c)));
  if (lowered.empty()) return c;
  char32_t first = lowered[0];
  if (first >= 0xD800 && first <= 0xDBFF && lowered.size() > 1)
    first = 0x10000 + ((first - 0xD800) << 10) + (lowered[1] - 0xDC00);
  return first;
}

// Wraps the query in % for a substring match and escapes backslash, % and _ for ESCAPE '\'. For
// example, 50%_off becomes %50\%\_off%.
std::string like_pattern(std::string_view trimmed) {
  std::string pattern = "%";
  for (char c : lower_full(trimmed)) {
    if (c == '\\') pattern += "\\\\";
    else if (c == '%' || c == '_') {
      pattern.push_back('\\');
      pattern.push_back(c);
    } else {
      pattern.push_back(c);
    }
  }
  pattern.push_back('%');
  return pattern;
}

}  // namespace

// Line breaks become spaces so the excerpt stays on one line. An empty query, a query longer than
// the text or no match at all yields an empty Snippet. The scan tries every start position and
// stops at the first full match.
Snippet build_snippet(std::string_view text, std::string_view query) {
  std::u32string chars = utf8_to_u32(text);
  for (char32_t& c : chars)
    if (c == U'\r' || c == U'\n') c = U' ';
  const std::u32string q = utf8_to_u32(query);
  const std::size_t n = chars.size(), m = q.size();
  Snippet out;
  if (m == 0 || m > n) return out;
  std::u32string q_lower(m, 0);
  for (std::size_t k = 0; k < m; ++k) q_lower[k] = lower_first(q[k]);
  std::size_t h = 0;
  bool found = false;
  for (; h + m <= n; ++h) {
    std::size_t k = 0;
    while (k < m && lower_first(chars[h + k]) == q_lower[k]) ++k;
    if (k == m) {
      found = true;
      break;
    }
  }
  if (!found) return out;
  // Example: for n = 200, h = 100 and m = 5, both sides are cut. start is 60 and end is 165,
  // giving an ellipsis, 105 characters and another ellipsis. before is 41 because the leading
  // ellipsis takes one position.
  const bool cut_before = h > kBefore;
  const bool cut_after = h + m + kAfter < n;
  const std::size_t start = cut_before ? h - kBefore : 0;
  const std::size_t end = cut_after ? h + m + kAfter : n;
  std::u32string excerpt;
  if (cut_before) excerpt.push_back(U'\u2026');
  excerpt.append(chars, start, end - start);
  if (cut_after) excerpt.push_back(U'\u2026');
  const std::size_t before = cut_before ? kBefore + 1 : h;
  out.text = u32_to_utf8(excerpt);
  out.match_start = static_cast<std::int64_t>(utf16_length(std::u32string_view(excerpt).substr(0, before)));
  // The length comes from the query, since the match covers exactly m code points of the text.
  out.match_len = static_cast<std::int64_t>(utf16_length(q));
  return out;
}

Result<std::vector<SearchHit>> search_conversations(const Db& db, const std::string& query, std::uint64_t limit) {
  // A blank query or a zero limit returns no hits without touching the database.
  const std::string_view q = trim_white_space(query);
  std::vector<SearchHit> hits;
  if (q.empty() || limit == 0) return hits;
  const std::string pattern = like_pattern(q);

  auto guard = db.lock();
  std::unordered_set<std::string> found;
  {
    PV_TRY(auto stmt, db.prepare("SELECT m.conversation_id, c.title, c.updated_at, m.content FROM messages m "
                                 "JOIN conversations c ON c.id = m.conversation_id "
                                 "WHERE lower(m.content) LIKE ?1 ESCAPE '\\' ORDER BY c.updated_at DESC, m.created_at"));
    stmt.bind(1, std::string_view(pattern));
    for (;;) {
      PV_TRY(bool row, stmt.step());
      if (!row) break;
      RowReader r(stmt);
      SearchHit hit;
      hit.conversation_id = r.text(0);
      // Rows come newest conversation first, so only a conversation's first matching message gives
      // it a snippet. Later rows for it are skipped before their other columns are read.
      if (found.count(hit.conversation_id)) continue;
      hit.title = r.text(1);
      hit.updated_at = r.integer(2);
      std::string content = r.text(3);
      if (!r.ok()) return fail(r.error());
      Snippet s = build_snippet(content, q);
      hit.snippet = std::move(s.text);
      hit.match_start = s.match_start;
      hit.match_len = s.match_len;
      found.insert(hit.conversation_id);
      hits.push_back(std::move(hit));
      // The limit counts hits from both passes together.
      if (hits.size() >= limit) return hits;
    }
  }
  // The title pass adds only conversations not already found through content. These hits carry
  // matched_title and offsets into the title, but no snippet text.
  PV_TRY(auto stmt, db.prepare("SELECT id, title, updated_at FROM conversations WHERE lower(title) LIKE ?1 ESCAPE '\\' "
                               "ORDER BY updated_at DESC"));
  stmt.bind(1, std::string_view(pattern));
  for (;;) {
    PV_TRY(bool row, stmt.step());
    if (!row) break;
    RowReader r(stmt);
    SearchHit hit;
    hit.conversation_id = r.text(0);
    if (found.count(hit.conversation_id)) continue;
    hit.title = r.text(1);
    hit.updated_at = r.integer(2);
    if (!r.ok()) return fail(r.error());
    hit.matched_title = true;
    Snippet s = build_snippet(hit.title, q);
    hit.match_start = s.match_start;
    hit.match_len = s.match_len;
    found.insert(hit.conversation_id);
    hits.push_back(std::move(hit));
    if (hits.size() >= limit) return hits;
  }
  return hits;
}

}  // namespace pv::store

/*
 * Extracts the readable body text of a DOCX file. docx_to_text opens the ZIP archive with libzip
 * and finds word/document.xml. It reads that entry in 64 KiB pieces under a byte cap, then
 * requires valid UTF-8 that is not blank. document_xml_to_text then maps break, tab, paragraph,
 * row and cell tags to newlines and tabs, strips the remaining tags, decodes entities and tidies
 * the lines.
 */
#include "agent/docx/docx_text.hpp"

#include <re2/re2.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "agent/tools/text.hpp"
#include "common/utf8_lossy.hpp"

namespace pv::docx {
namespace {

using tools::trim_end_unicode;
using tools::trim_unicode;

// Builds the result in a second buffer in one left-to-right pass, so inserted text is never
// searched again. When `from` does not occur, prev is still 0 and s is left as it was.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  std::size_t prev = 0;
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, prev)) {
    out.append(s, prev, p - prev);
    out += to;
    prev = p + from.size();
  }
  if (prev == 0) return;
  out.append(s, prev);
  s = std::move(out);
}

// "#65", "#x4E2D", "#+65" -> the character, when it is a scalar value.
bool numeric_entity(std::string_view name, std::string& out) {
  if (name.size() < 2 || name[0] != '#') return false;
  std::string_view digits = name.substr(1);
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  // Each step is checked against 0x10FFFF, so v never nears uint64 overflow. For example, "#x4E2D"
  // gives 0x4E2D, while "#x110000" and surrogate values fail and the caller keeps the entity as
  // written.
  std::uint64_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    if (v > 0x10FFFF) return false;
  }
  if (v >= 0xD800 && v <= 0xDFFF) return false;
  append_utf8(out, static_cast<char32_t>(v));
  return true;
}

std::string decode_entities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    // Only a ';' at most 10 bytes after the '&' ends an entity. A longer or unterminated one keeps
    // its '&' as plain text and scanning resumes at the next byte; "&amp;" has semi - i = 4.
    std::size_t semi = s.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      ++i;
      continue;
    }
    std::string_view name = s.substr(i + 1, semi - i - 1);
    // nbsp becomes a plain space. An unknown or invalid name is copied through unchanged,
    // semicolon included.
    if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "amp") out += '&';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (name == "nbsp") out += ' ';
    else if (!numeric_entity(name, out)) out.append(s.substr(i, semi - i + 1));
    i = semi + 1;
  }
  return out;
}

std::string zip_error_text(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// zip_discard closes the archive without writing anything back.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

std::string document_xml_to_text(std::string xml) {
  static constexpr std::pair<std::string_view, std::string_view> kMap[] = {
      {"<w:br/>", "\n"}, {"<w:br />", "\n"}, {"<w:tab/>", "\t"}, {"<w:tab />", "\t"},
      {"</w:p>", "\n"},  {"</w:tr>", "\n"},  {"</w:tc>", "\t"},
  };
  // Breaks and tabs must be mapped before tags are stripped or they would vanish. Spaced and
  // unspaced forms are both listed because the match is literal.
  for (auto [from, to] : kMap) replace_all(xml, from, to);
  static const RE2 kTag("(?s)<[^>]*>");
  RE2::GlobalReplace(&xml, kTag, "");
  // Entities are decoded only after tags are removed, so an encoded "&lt;" in the text cannot be
  // taken for a tag.
  std::string text = decode_entities(xml);
  std::string out;
  bool in_blank_run = false;
  // Tabs widen to four spaces and trailing White_Space is trimmed. Of a run of blank lines only
  // the first is kept, so two empty paragraphs in a row leave one blank line.
  for (std::string_view raw : tools::split_lines(text)) {
    std::string line(raw);
    replace_all(line, "\t", "    ");
    std::string_view kept = trim_end_unicode(line);
    if (kept.empty()) {
      if (in_blank_run) continue;
      in_blank_run = true;
    } else {
      in_blank_run = false;
    }
    out.append(kept);
    out += '\n';
  }
  return std::string(trim_unicode(out));
}

Result<std::string> docx_to_text(const std::filesystem::path& path, std::size_t cap) {
  // The file is opened by hand first so that a missing or unreadable file reports its errno text
  // rather than a ZIP error.
  std::FILE* probe = std::fopen(path.c_str(), "rbe");
  if (!probe) return fail("无法打开文件：" + std::string(std::strerror(errno)));
  std::fclose(probe);
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> z(zip_open(path.c_str(), ZIP_RDONLY, &err));
  if (!z) return fail("不是有效的 docx（zip 解析失败）：" + zip_error_text(err));
  zip_int64_t index = zip_name_locate(z.get(), "word/document.xml", 0);
  if (index < 0) return fail("docx 里没有 word/document.xml");
  zip_stat_t st;
  zip_stat_init(&st);
  // The declared size refuses an oversized entry early when libzip knows it; the read loop
  // enforces the cap either way.
  if (zip_stat_index(z.get(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > cap)
    return fail("读取正文失败：word/document.xml is larger than " + std::to_string(cap) + " bytes");
  std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z.get(), index, 0));
  if (!f) return fail("docx 里没有 word/document.xml");
  std::string xml;
  char buf[65536];
  while (true) {
    zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
    if (n < 0) return fail("读取正文失败：" + std::string(zip_file_strerror(f.get())));
    if (n == 0) break;
    // The declared size is not trusted: the cap holds while inflating.
    if (xml.size() + static_cast<std::size_t>(n) > cap)
      return fail("读取正文失败：word/document.xml is larger than " + std::to_string(cap) + " bytes");
    xml.append(buf, static_cast<std::size_t>(n));
  }
  if (!tools::is_valid_utf8(xml)) return fail("读取正文失败：stream did not contain valid UTF-8");
  if (trim_unicode(xml).empty()) return fail("docx 正文为空");
  return document_xml_to_text(std::move(xml));
}

}  // namespace pv::docx

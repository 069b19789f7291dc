/*
 * Picks a MIME type for asset bytes. sniff_content_type first checks fixed magic prefixes in table
 * order, then the RIFF/WEBP and ftyp container layouts. After leading white space it looks for an
 * XML prolog and tags that start HTML, and it returns an empty view when nothing matches.
 * asset_content_type prefers a sniffed type except for .svg paths. Otherwise it falls back on the
 * lower-cased extension of the last path component: no dot gives octet-stream, and an unknown
 * extension gives text/html.
 */
#include "lib/assets/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace pv {
namespace {

// Case-sensitive; substr clamps, so a shorter s simply compares unequal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Only s is folded to lower case, so every prefix passed in must already be lower case, as all
// kHtmlStarts entries are.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// offset allows a signature that does not sit at the start; every current entry uses 0.
struct Signature {
  std::size_t offset;
  std::string_view bytes;
  std::string_view type;
};

using namespace std::literals;
// Checked in order and the first match wins, so a shorter signature placed earlier would shadow a
// longer one with the same start.
constexpr std::array kSignatures{
    Signature{0, "wOF2"sv, "font/woff2"sv},
    Signature{0, "wOFF"sv, "font/woff"sv},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "font/ttf"sv},
    Signature{0, "OTTO"sv, "font/otf"sv},
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"sv},
    Signature{0, "\xff\xd8\xff"sv, "image/jpeg"sv},
    Signature{0, "GIF87a"sv, "image/gif"sv},
    Signature{0, "GIF89a"sv, "image/gif"sv},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"sv},
    Signature{0, "BM"sv, "image/bmp"sv},
    Signature{0, "\x00" "asm"sv, "application/wasm"sv},
    Signature{0, "%PDF-"sv, "application/pdf"sv},
    Signature{0, "PK\x03\x04"sv, "application/zip"sv},
    Signature{0, "\x1f\x8b"sv, "application/gzip"sv},
    Signature{0, "\x1a\x45\xdf\xa3"sv, "video/webm"sv},
    Signature{0, "OggS"sv, "audio/ogg"sv},
    Signature{0, "fLaC"sv, "audio/x-flac"sv},
    Signature{0, "ID3"sv, "audio/mpeg"sv},
    Signature{0, "#!"sv, "text/x-shellscript"sv},
};

// Tags that start an HTML document (after white space), as browsers sniff them.
constexpr std::array kHtmlStarts{"<!doctype html"sv, "<html"sv, "<head"sv, "<script"sv, "<iframe"sv, "<h1"sv,
                                 "<div"sv, "<font"sv, "<table"sv, "<a"sv, "<style"sv, "<title"sv, "<b"sv,
                                 "<body"sv, "<br"sv, "<p"sv, "<!--"sv};

// A tag counts only when followed by white space, '>' or the end; for example "<br>" fails "<b"
// because of the 'r', then matches "<br".
bool html_tag_end(std::string_view rest) {
  return rest.empty() || rest[0] == ' ' || rest[0] == '>' || rest[0] == '\t' || rest[0] == '\n' || rest[0] == '\r';
}

}  // namespace

std::string_view sniff_content_type(std::string_view content) {
  for (const auto& sig : kSignatures) {
    if (content.size() >= sig.offset + sig.bytes.size() && content.substr(sig.offset, sig.bytes.size()) == sig.bytes)
      return sig.type;
  }
  // WebP needs "RIFF" at offset 0 and "WEBP" at offset 8.
  if (content.size() >= 12 && starts_with(content, "RIFF") && content.substr(8, 4) == "WEBP") return "image/webp";
  // The brand at offset 8 decides the type; any brand not listed is typed video/mp4.
  if (content.size() >= 12 && content.substr(4, 4) == "ftyp") {
    auto brand = content.substr(8, 4);
    if (brand == "avif" || brand == "avis") return "image/avif";
    if (brand == "heic" || brand == "heix" || brand == "mif1") return "image/heic";
    if (brand == "qt  ") return "video/quicktime";
    return "video/mp4";
  }
  // Empty or all-white-space content sniffs as nothing.
  auto first = content.find_first_not_of(" \t\r\n\f");
  if (first == std::string_view::npos) return {};
  auto text = content.substr(first);
  if (starts_with(text, "<?xml")) return "application/xml";
  for (auto tag : kHtmlStarts) {
    // "<!--" needs no tag terminator after it.
    if (starts_with_ci(text, tag) && (tag == "<!--"sv || html_tag_end(text.substr(tag.size())))) return "text/html";
  }
  return {};
}

std::string_view asset_content_type(std::string_view path, std::string_view content) {
  // An SVG beginning with "<?xml" would otherwise sniff as application/xml; this check is
  // case-sensitive, though the extension lookup below is not.
  const bool svg = path.size() >= 4 && path.substr(path.size() - 4) == ".svg";
  if (!svg) {
    auto sniffed = sniff_content_type(content);
    // A sniffed type beats the name; for example PNG bytes stored as logo.txt are served as
    // image/png.
    if (!sniffed.empty() && sniffed != "text/plain") return sniffed;
  }
  auto slash = path.rfind('/');
  // Only the last component is searched for a dot, so "v1.2/readme" has no extension and gets
  // application/octet-stream.
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  // Example: "APP.JS" yields "js" and so text/javascript.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  // The declared size must match the entry count, 29 now; unused slots would hold empty views.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 29> kByExtension{{
      {"js", "text/javascript"},        {"mjs", "text/javascript"},
      {"css", "text/css"},              {"less", "text/css"},
      {"sass", "text/css"},             {"styl", "text/css"},
      {"html", "text/html"},            {"json", "application/json"},
      {"jsonld", "application/ld+json"}, {"svg", "image/svg+xml"},
      {"ico", "image/vnd.microsoft.icon"}, {"txt", "text/plain"},
      {"csv", "text/csv"},              {"rtf", "application/rtf"},
      {"mp4", "video/mp4"},             {"bin", "application/octet-stream"},
      // Beyond the base table, so files a signature misses are never typed as HTML.
      {"wasm", "application/wasm"},     {"webmanifest", "application/manifest+json"},
      {"map", "application/json"},      {"png", "image/png"},
      {"jpg", "image/jpeg"},            {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},             {"webp", "image/webp"},
      {"woff2", "font/woff2"},          {"woff", "font/woff"},
      {"ttf", "font/ttf"},              {"otf", "font/otf"},
      {"xml", "application/xml"},
  }};
  for (const auto& [e, type] : kByExtension)
    if (e == ext) return type;
  // Example: "notes.md" matches no entry and is typed text/html.
  return "text/html";
}

}  // namespace pv

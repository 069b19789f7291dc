/*
 * Checks that resolve_asset maps request paths to entries of a Brotli-packed asset table,
 * returning the stored body with a content type, and that percent_decode_utf8 handles escapes.
 * TestAssets compresses each content into one shared blob and records an AssetEntry holding the
 * blob offset, the packed size and the original size. table() then sets each entry's key pointer
 * and passes AssetTable raw pointers into the helper's own vectors and blob. A last test resolves
 * "/" against the table compiled into the program.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/assets/asset_resolver.hpp"
#include "lib/assets/asset_table.hpp"

namespace pv {
namespace {

// A small table built the way the build embeds the interface.
class TestAssets {
 public:
  // Shrinks the Brotli buffer to the written length and appends it to blob_. The entry takes
  // blob_'s length before the append as its offset, so offsets are cumulative: packed sizes 30
  // then 20 give offsets 0 and 30. With corrupt set, the packed bytes are swapped for a fixed
  // plain-text string while the original size is still recorded.
  void add(const std::string& key, const std::string& content, bool corrupt = false) {
    std::string packed(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
    // size goes in as the buffer capacity and comes back from BrotliEncoderCompress as the
    // compressed length.
    std::size_t size = packed.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                          reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                          reinterpret_cast<std::uint8_t*>(packed.data()));
    packed.resize(size);
    if (corrupt) packed = "not brotli at all";
    keys_.push_back(key);
    // The key starts null because keys_ may still reallocate on later adds, which can move the
    // strings' characters. table() fills the pointers once every key is in place.
    entries_.push_back({nullptr, static_cast<std::uint32_t>(blob_.size()), static_cast<std::uint32_t>(packed.size()),
                        static_cast<std::uint32_t>(content.size())});
    blob_ += packed;
  }
  AssetTable table() {
    // Re-run on each call, so the pointers match the keys' storage at that moment.
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].key = keys_[i].c_str();
    return AssetTable(entries_.data(), entries_.size(), reinterpret_cast<const unsigned char*>(blob_.data()));
  }

 private:
  // keys_ and entries_ run in parallel: index i of each describes the same asset.
  std::vector<std::string> keys_;
  std::vector<AssetEntry> entries_;
  std::string blob_;
};

const std::string kIndex = "<!DOCTYPE html><html><body>index</body></html>";
const std::string kNotFound = "<!DOCTYPE html><html><body>404</body></html>";
// Built with an explicit length because the literal holds NUL bytes, which would otherwise end the
// string after four characters.
const std::string kWoff2 = std::string("wOF2\x00\x01\x00\x00", 8) + "font bytes";

TEST(AssetResolver, ResolvesKeysFallbacksAndTypes) {
  TestAssets assets;
  assets.add("/index.html", kIndex);
  assets.add("/404.html", kNotFound);
  assets.add("/images/defaults/country-emblem.svg", "<?xml version=\"1.0\"?><svg/>");
  assets.add("/assets/font.woff2", kWoff2);
  assets.add("/assets/app.js", "export const a = 1;");
  assets.add("/assets/app.css", "body{color:red}");
  assets.add("/\xe4\xb8\xad.txt", "zhong");
  // The expectations below show that a request for /broken.js, whose entry holds undecodable
  // bytes, is answered with the entry stored under the same key plus .html.
  assets.add("/broken.js", "", /*corrupt=*/true);
  assets.add("/broken.js.html", "<html>fallback of the broken entry</html>");
  assets.add("/plain", "just some bytes");
  AssetTable table = assets.table();

  struct Case {
    const char* path;
    std::string body;
    const char* type;
  };
  // Every case expects status 200. Empty, "/" and unknown router paths get the index document, and
  // /404 gets /404.html. Query strings and fragments are dropped, and percent escapes are decoded
  // before lookup. A key without an extension is typed application/octet-stream.
  const Case cases[] = {
      {"/", kIndex, "text/html"},
      {"", kIndex, "text/html"},
      {"/index.html", kIndex, "text/html"},
      {"/404", kNotFound, "text/html"},
      {"/a/b/c", kIndex, "text/html"},  // router paths get the document, typed by its content
      {"/images/defaults/country-emblem.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
      {"/assets/font.woff2", kWoff2, "font/woff2"},
      {"/assets/app.js", "export const a = 1;", "text/javascript"},
      {"/assets/app.css?v=3#top", "body{color:red}", "text/css"},
      {"/%E4%B8%AD.txt", "zhong", "text/plain"},
      {"/index.html?x=1#frag", kIndex, "text/html"},
      {"/broken.js", "<html>fallback of the broken entry</html>", "text/html"},
      {"/plain", "just some bytes", "application/octet-stream"},
      {"/missing.unknownext", kIndex, "text/html"},
  };
  for (const auto& c : cases) {
    AssetResponse r = resolve_asset(table, c.path);
    EXPECT_EQ(r.status, 200) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
    EXPECT_EQ(r.content_type, c.type) << c.path;
  }
}

// A valid escape becomes its byte. A decoded byte that is not valid UTF-8 becomes the three-byte
// encoding of the replacement character, while a trailing % or non-hex digits stay as literal
// text.
TEST(AssetResolver, PercentDecodingReplacesInvalidSequences) {
  EXPECT_EQ(percent_decode_utf8("/a%20b"), "/a b");
  EXPECT_EQ(percent_decode_utf8("/%E4%B8%AD"), "/\xe4\xb8\xad");
  EXPECT_EQ(percent_decode_utf8("/%FF"), "/\xef\xbf\xbd");
  EXPECT_EQ(percent_decode_utf8("/100%"), "/100%");
  EXPECT_EQ(percent_decode_utf8("/%zz"), "/%zz");
}

TEST(AssetResolver, EmbeddedTableHoldsTheInterfaceDocument) {
  // The real table compiled into the program.
  const AssetTable& table = embedded_assets();
  AssetResponse r = resolve_asset(table, "/");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "text/html");
  EXPECT_NE(r.body.find("<html"), std::string::npos);
}

}  // namespace
}  // namespace pv

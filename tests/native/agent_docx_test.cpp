// DOCX text and the attachment readers, with documents built by libzip.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "agent/docx/docx_text.hpp"
#include "agent/tools/attachments.hpp"
#include "support/temp_dir.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A ZIP holding `entries` (name, content), deflated.
void make_zip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  // `err` receives libzip's error code only when opening fails. `ZIP_TRUNCATE` makes a reused path
  // start from an empty archive. An `ASSERT_` here returns from `make_zip` only, not from the
  // calling test.
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, content] : entries) {
    // With freep 0, libzip does not own or free these bytes and reads them when `zip_close` runs.
    // The strings in `entries` must therefore outlive the loop, which they do because the caller's
    // vector lives past the close.
    zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
    zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(idx, 0);
    // Maximum deflate level keeps the highly compressible entries tiny on disk, which the oversize
    // test depends on to stay under 100000 bytes.
    zip_set_file_compression(z, idx, ZIP_CM_DEFLATE, 9);
  }
  // The archive is only written to disk here, so a nonzero result means no usable file exists.
  ASSERT_EQ(zip_close(z), 0);
}

// Wraps the given markup in the `w:document` and `w:body` elements that the text reader walks.
std::string body(const std::string& inner) {
  return R"(<?xml version="1.0"?><w:document xmlns:w="x"><w:body>)" + inner + "</w:body></w:document>";
}

// The text is spliced in raw, so any entity references in it reach the XML reader undecoded.
std::string para(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

TEST(AgentDocx, ParagraphsTablesBreaksAndEntities) {
  TempDir t;
  std::string xml = body(para("a&amp;b &#x4E2D; &#+65; &#-65; &foo; x&nbsp;y") + "<w:p/><w:p></w:p><w:p></w:p><w:p></w:p>" +
                         para("after") + "<w:tbl><w:tr><w:tc>" + para("c1") + "</w:tc><w:tc>" + para("c2") +
                         "</w:tc></w:tr></w:tbl>" + "<w:p><w:r><w:t>l1</w:t><w:br/><w:t>l2</w:t><w:tab/><w:t>t</w:t></w:r></w:p>");
  // The upper-case extension shows that the `.docx` match ignores case.
  make_zip(t / "Notes.DOCX", {{"word/document.xml", xml}, {"[Content_Types].xml", "<x/>"}});
  auto r = tools::read_text_file((t / "Notes.DOCX").string());
  ASSERT_TRUE(r.ok()) << r.error();
  // These entity cases are traced through the expected text. `&amp;` gives `&`, `&#x4E2D;` gives
  // 中, and `&#+65;` gives A, so a plus sign is accepted. `&#-65;` and `&foo;` stay verbatim, and
  // `&nbsp;` becomes a plain space. The four empty paragraphs collapse into a single blank line.
  // Each table cell gets its own line, with the second cell indented four spaces. `w:br` gives a
  // newline and `w:tab` gives four spaces.
  EXPECT_EQ(r.value()["text"], "a&b 中 A &#-65; &foo; x y\n\nafter\nc1\n    c2\n\nl1\nl2    t");
  EXPECT_EQ(r.value()["extracted"], true);
  EXPECT_EQ(r.value()["name"], "Notes.DOCX");
  // `bytes` is the archive's size on disk, not the length of the extracted text.
  EXPECT_EQ(r.value()["bytes"], fs::file_size(t / "Notes.DOCX"));
  // Keys in their fixed order.
  std::vector<std::string> keys;
  // This comparison only passes if the returned object keeps its insertion order rather than
  // sorting its keys.
  for (auto& [k, v] : r.value().items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "text", "bytes", "extracted"}));
}

TEST(AgentDocx, TagsWithoutTextGiveAnEmptyText) {
  TempDir t;
  // Markup with no text succeeds with "". A `document.xml` holding only white space is instead
  // refused as an empty body.
  make_zip(t / "e.docx", {{"word/document.xml", body("<w:p/>")}});
  EXPECT_EQ(tools::read_text_file((t / "e.docx").string()).value()["text"], "");
  make_zip(t / "blank.docx", {{"word/document.xml", "  \n "}});
  EXPECT_EQ(tools::read_text_file((t / "blank.docx").string()).error(), "docx 正文为空");
}

TEST(AgentDocx, BrokenDocumentsAreRefusedWithTheirMessages) {
  TempDir t;
  test::write_file(t / "plain.docx", "this is not a zip archive");
  EXPECT_EQ(tools::read_text_file((t / "plain.docx").string()).error(),
            "不是有效的 docx（zip 解析失败）：Not a zip archive");
  make_zip(t / "other.docx", {{"word/other.xml", "x"}});
  EXPECT_EQ(tools::read_text_file((t / "other.docx").string()).error(), "docx 里没有 word/document.xml");
  EXPECT_EQ(tools::read_text_file((t / "missing.docx").string()).error(), "无法打开文件：No such file or directory");
  // A lone 0xE9 byte is Latin-1 é and is not valid UTF-8, so decoding the entry fails.
  make_zip(t / "latin1.docx", {{"word/document.xml", body(para("caf\xE9"))}});
  EXPECT_EQ(tools::read_text_file((t / "latin1.docx").string()).error(),
            "读取正文失败：stream did not contain valid UTF-8");

  // Corrupt the stored CRC of the one entry: reading it to the end must fail.
  std::string text = body(para(std::string(2000, 'q')));
  // 2000 repeated characters give the entry a real deflated body, so the checksum is only checked
  // once the stream is read to its end.
  make_zip(t / "crc.docx", {{"word/document.xml", text}});
  std::string bytes = test::read_file(t / "crc.docx");
  // "PK\x01\x02" is the central directory header signature, and its CRC-32 sits at offset 16. The
  // only entry's local header starts at byte 0 with its CRC at offset 14. Both copies are flipped
  // so they still agree with each other, and only the check of the inflated data can catch the
  // corruption.
  std::size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  bytes[central + 16] = static_cast<char>(bytes[central + 16] ^ 0xFF);  // central directory CRC
  bytes[14] = static_cast<char>(bytes[14] ^ 0xFF);                      // local header CRC
  test::write_file(t / "crc.docx", bytes);
  auto crc = tools::read_text_file((t / "crc.docx").string());
  ASSERT_FALSE(crc.ok());
  // `rfind(prefix, 0) == 0` is a starts-with test. The rest of the message comes from libzip and
  // is not pinned.
  EXPECT_EQ(crc.error().rfind("读取正文失败：", 0), 0u) << crc.error();
}

TEST(AgentDocx, OversizedDocumentXmlIsRefused) {
  TempDir t;
  // Highly compressible: small on disk, large once inflated.
  make_zip(t / "bomb.docx", {{"word/document.xml", body(std::string(3 << 20, 'a'))}});
  EXPECT_LT(fs::file_size(t / "bomb.docx"), 100000u);
  auto r = docx::docx_to_text(t / "bomb.docx", 1 << 20);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "读取正文失败：word/document.xml is larger than 1048576 bytes");
  // With no second argument, the default limit admits the same 3 MiB entry.
  EXPECT_TRUE(docx::docx_to_text(t / "bomb.docx").ok());
}

TEST(AgentAttachments, TextFilesLimitsAndBinarySniff) {
  TempDir t;
  // 8388608 bytes (8 MiB) is the largest accepted text file. One byte more is refused, and the
  // message carries the exact size.
  test::write_file(t / "max.txt", std::string(8388608, 'a'));
  test::write_file(t / "over.txt", std::string(8388609, 'a'));
  std::string nul(9000, 'a');
  // A NUL at index 7999 falls inside the first 8000 bytes and marks the file as binary. Moved to
  // index 8000, it lies past that window, so late.txt still reads as text.
  nul[7999] = '\0';
  test::write_file(t / "bin.txt", nul);
  nul[7999] = 'a';
  nul[8000] = '\0';
  test::write_file(t / "late.txt", nul);
  // The final extension decides the reader, so this file is read as text. Both leading BOMs are
  // dropped, and the invalid 0xFF byte becomes U+FFFD (EF BF BD). `bytes` counts the raw file: 3 +
  // 3 + 2 + 1 = 9.
  test::write_file(t / "notes.docx.txt", "\xEF\xBB\xBF\xEF\xBB\xBFhi\xFF");
  EXPECT_TRUE(tools::read_text_file((t / "max.txt").string()).ok());
  EXPECT_EQ(tools::read_text_file((t / "over.txt").string()).error(), "文件过大（8388609 字节），请先裁剪");
  EXPECT_EQ(tools::read_text_file((t / "bin.txt").string()).error(), "这是二进制文件，无法作为文本附件");
  EXPECT_TRUE(tools::read_text_file((t / "late.txt").string()).ok());
  auto r = tools::read_text_file((t / "notes.docx.txt").string());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value()["text"], "hi\xEF\xBF\xBD");
  EXPECT_EQ(r.value()["extracted"], false);
  EXPECT_EQ(r.value()["bytes"], 9);
  EXPECT_EQ(tools::read_text_file((t / "none.txt").string()).error(), "无法读取：No such file or directory");
}

// "abc" encodes to YWJj. Extensions match regardless of case. `.svg` and the name ".png", which
// std::filesystem treats as a stem with no extension, both fall back to image/jpeg.
TEST(AgentAttachments, ImagesBecomeDataUrls) {
  TempDir t;
  struct Case {
    const char* name;
    const char* mime;
  } cases[] = {{"photo.JPG", "image/jpeg"}, {"icon.PNG", "image/png"}, {"art.svg", "image/jpeg"},
               {".png", "image/jpeg"},      {"a.webp", "image/webp"}, {"b.gif", "image/gif"}, {"c.bmp", "image/bmp"}};
  for (const auto& c : cases) {
    test::write_file(t / c.name, "abc");
    auto r = tools::read_image_file((t / c.name).string());
    ASSERT_TRUE(r.ok()) << c.name;
    EXPECT_EQ(r.value()["dataUrl"], std::string("data:") + c.mime + ";base64,YWJj") << c.name;
    EXPECT_EQ(r.value()["bytes"], 3);
    EXPECT_EQ(r.value()["name"], c.name);
  }
  // 12582912 bytes (12 MiB) is the largest accepted image, and one byte more is refused.
  test::write_file(t / "max.png", std::string(12582912, 'a'));
  test::write_file(t / "over.png", std::string(12582913, 'a'));
  EXPECT_TRUE(tools::read_image_file((t / "max.png").string()).ok());
  EXPECT_EQ(tools::read_image_file((t / "over.png").string()).error(), "图片超过 12 MB，请先压缩");
}

TEST(AgentAttachments, WriteTextFileStaysInsideItsRoot) {
  TempDir t;
  fs::create_directories(t / "root");
  fs::create_directories(t / "outside");
  // `root/link` resolves outside the root, so a path that is lexically inside can still escape
  // through it.
  fs::create_symlink(t / "outside", t / "root/link");
  const std::string root = (t / "root").string();
  // A relative path resolves under the root with missing folders created, and a second write
  // replaces the content.
  ASSERT_TRUE(tools::write_text_file("notes/a.md", "one", root).ok());
  ASSERT_TRUE(tools::write_text_file("notes/a.md", "two", root).ok());
  EXPECT_EQ(test::read_file(t / "root/notes/a.md"), "two");
  // An absolute path is accepted when it lies inside the root.
  ASSERT_TRUE(tools::write_text_file((t / "root/abs.txt").string(), "x", root).ok());
  // Every form of `..` is refused, including backslash separators, before any folder is made, so
  // `root/x` must not exist afterwards.
  for (const char* p : {"../a.md", "x/../a.md", "x\\..\\a.md"})
    EXPECT_EQ(tools::write_text_file(p, "x", root).error(), "路径里不允许出现 `..`") << p;
  EXPECT_FALSE(fs::exists(t / "root/x"));
  // Refused targets leave no folder behind, outside or through a link.
  EXPECT_EQ(tools::write_text_file((t / "outside/new/deep/a.md").string(), "x", root).error(), "目标路径超出允许的目录");
  EXPECT_EQ(tools::write_text_file("link/sub/a.md", "x", root).error(), "目标路径超出允许的目录");
  // Neither the absolute path outside the root nor the path through the link may have created
  // folders in `outside`.
  EXPECT_TRUE(fs::is_empty(t / "outside"));
  test::write_file(t / "file", "");
  // A root that is a regular file gets the same message as a root that does not exist.
  EXPECT_EQ(tools::write_text_file("a.md", "x", (t / "file").string()).error(), "根目录不存在：" + (t / "file").string());
  EXPECT_EQ(tools::write_text_file("a.md", "x", (t / "nope").string()).error(), "根目录不存在：" + (t / "nope").string());
  // After all the successful and refused writes above, no name containing ".tmp-" may be left
  // anywhere under the temporary directory.
  for (auto& e : fs::recursive_directory_iterator(t.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos);
}

}  // namespace
}  // namespace pv

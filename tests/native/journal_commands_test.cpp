/*
 * Tests journal_append and journal_tail, which append lines to a file and read back its last
 * lines; the file is named by a root folder and a relative path. The append and tail helpers build
 * argument objects for the journal at kJournal inside a temporary directory. The tests cover line
 * flattening, the per-line size limit, refusals, the cap on returned lines and reading the end of
 * a very large file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/folder_calls.hpp"
#include "support/temp_dir.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::call_err;
using test::call_ok;
using test::TempDir;

const char* kJournal = ".plumvale/journal.jsonl";

Json append(const TempDir& t, Json lines) {
  return Json{{"root", t.str()}, {"relPath", kJournal}, {"lines", std::move(lines)}};
}
Json tail(const TempDir& t, long long n) { return Json{{"root", t.str()}, {"relPath", kJournal}, {"maxLines", n}}; }

TEST(JournalFile, AppendCreatesTheFileAndFlattensLineBreaks) {
  TempDir t;
  // \r\n inside an entry becomes two spaces, so one entry stays one line. An empty string is
  // written as an empty line, but tail skips it.
  EXPECT_TRUE(call_ok("journal_append", append(t, Json::array({"a\r\nb", "", "第二行"}))).is_null());
  EXPECT_EQ(test::read_file(t / kJournal), "a  b\n\n第二行\n");
  EXPECT_EQ(call_ok("journal_tail", tail(t, 10)), Json::array({"a  b", "第二行"}));
  EXPECT_TRUE(call_ok("journal_append", append(t, Json::array())).is_null());
  // A missing root folder and a relPath containing .. are both refused.
  EXPECT_EQ(call_err("journal_append", Json{{"root", (t / "none").string()}, {"relPath", kJournal}, {"lines", Json::array()}}),
            "不是目录: " + (t / "none").string());
  EXPECT_EQ(call_err("journal_append", Json{{"root", t.str()}, {"relPath", "../j"}, {"lines", Json::array()}}),
            "非法相对路径（含 .. 或根组件）: ../j");
}

TEST(JournalFile, OverlongLineStopsTheBatchAfterTheLinesBeforeIt) {
  TempDir t;
  // 16384 bytes is the longest accepted line. The exact one is written, the 16385-byte one fails
  // the call, and "after" is never written.
  std::string exact(16384, 'x');
  std::string over(16385, 'y');
  EXPECT_EQ(call_err("journal_append", append(t, Json::array({exact, over, "after"}))), "日志行过长（16385 字节）");
  EXPECT_EQ(test::read_file(t / kJournal), exact + "\n");
}

TEST(JournalFile, TailReadsTheEndOnly) {
  TempDir t;
  // No journal file, or no root folder, gives an empty list rather than an error.
  EXPECT_EQ(call_ok("journal_tail", tail(t, 5)), Json::array());
  EXPECT_EQ(call_ok("journal_tail", Json{{"root", (t / "none").string()}, {"relPath", kJournal}, {"maxLines", 5}}),
            Json::array());
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "{\"n\":" + std::to_string(i) + "}\r\n";
  text += "  \r\n\xE3\x80\x80\n";  // blank lines at the end are never returned
  test::write_file(t / kJournal, text);
  Json last = call_ok("journal_tail", tail(t, 200000));
  ASSERT_EQ(last.size(), 2000u);
  EXPECT_EQ(last.front(), "{\"n\":3000}");
  EXPECT_EQ(last.back(), "{\"n\":4999}");
  // maxLines 0 still yields the newest line; a negative count is refused below.
  EXPECT_EQ(call_ok("journal_tail", tail(t, 0)), Json::array({"{\"n\":4999}"}));
  // No final line feed: the last text is the newest line; bytes that are not UTF-8 are replaced.
  test::write_file(t / kJournal, "one\ntwo\xff");
  EXPECT_EQ(call_ok("journal_tail", tail(t, 3)), Json::array({"one", "two\xEF\xBF\xBD"}));
  EXPECT_FALSE(test::run_command("journal_tail", tail(t, -1)).ok);
}

TEST(JournalFile, TailOfALargeJournalStopsEarly) {
  TempDir t;
  std::string line(99, 'z');
  line += '\n';
  std::string text;
  text.reserve(line.size() * 200000);
  // About 20,000,000 bytes of 100-byte lines precede the newest; a tail of 3 must still return the
  // last two of them and "newest".
  for (int i = 0; i < 200000; ++i) text += line;
  text += "newest\n";
  test::write_file(t / kJournal, text);
  Json got = call_ok("journal_tail", tail(t, 3));
  EXPECT_EQ(got, Json::array({line.substr(0, 99), line.substr(0, 99), "newest"}));
}

}  // namespace
}  // namespace pv

/*
 * Tests the save_text and save_bytes commands through test::call_ok and call_err, writing to real
 * paths in a temporary directory. They check the returned byte count and the refusals for a
 * missing folder, a folder as target, a read-only target and an embedded NUL. They also check that
 * replacing a file keeps its mode and neither leaves nor reuses files ending in .tmp.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/folder_calls.hpp"
#include "support/temp_dir.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::call_err;
using test::call_ok;
using test::TempDir;

TEST(SaveAs, TextAndBytesAreWrittenWholeAndCounted) {
  TempDir t;
  // The count is in bytes: héllo has five characters, but é takes two bytes in UTF-8, giving 6.
  EXPECT_EQ(call_ok("save_text", Json{{"path", (t / "a.txt").string()}, {"content", "héllo"}}), 6);
  EXPECT_EQ(test::read_file(t / "a.txt"), "héllo");
  EXPECT_EQ(call_ok("save_text", Json{{"path", (t / "a.txt").string()}, {"content", ""}}), 0);
  EXPECT_EQ(test::read_file(t / "a.txt"), "");
  EXPECT_EQ(call_ok("save_bytes", Json{{"path", (t / "b.bin").string()}, {"bytes", Json::binary({1, 2, 3})}}), 3);
  EXPECT_EQ(test::read_file(t / "b.bin"), "\x01\x02\x03");
  EXPECT_EQ(test::count_with_suffix(t.path(), ".tmp"), 0);
}

TEST(SaveAs, RefusalsLeaveEverythingAsItWas) {
  TempDir t;
  // The missing parent folder is reported by path and is not created.
  EXPECT_EQ(call_err("save_text", Json{{"path", (t / "missing/a.txt").string()}, {"content", "x"}}),
            "目录不存在：" + (t / "missing").string());
  EXPECT_FALSE(fs::exists(t / "missing"));
  fs::create_directories(t / "folder");
  EXPECT_EQ(call_err("save_text", Json{{"path", (t / "folder").string()}, {"content", "x"}}), "目标路径是个文件夹");
  test::write_file(t / "ro.txt", "keep");
  ::chmod((t / "ro.txt").c_str(), 0444);
  // A 0444 file is refused at the replace step, so the message starts with the replace prefix and
  // the old content stays.
  EXPECT_EQ(call_err("save_text", Json{{"path", (t / "ro.txt").string()}, {"content", "x"}}).rfind("替换目标文件失败: ", 0), 0u);
  EXPECT_EQ(test::read_file(t / "ro.txt"), "keep");
  // A NUL would cut the path short and save somewhere else entirely.
  CallAnswer nul = test::run_command("save_text", Json{{"path", t.str() + "/ro.txt" + std::string(1, '\0') + ".json"}, {"content", "x"}});
  EXPECT_FALSE(nul.ok);
  EXPECT_NE(nul.json.find("`path`"), std::string::npos) << nul.json;
  EXPECT_EQ(test::read_file(t / "ro.txt"), "keep");
  EXPECT_EQ(test::count_with_suffix(t.path(), ".tmp"), 0);
}

TEST(SaveAs, AFileBesideTheTargetIsNeverUsedAsTheTemporaryFile) {
  TempDir t;
  // A pre-existing report.md.tmp is neither overwritten nor removed, so the temporary name cannot
  // simply be the target name plus .tmp.
  test::write_file(t / "report.md.tmp", "the user's own file");
  ASSERT_EQ(call_ok("save_text", Json{{"path", (t / "report.md").string()}, {"content", "report"}}), 6);
  EXPECT_EQ(test::read_file(t / "report.md"), "report");
  EXPECT_EQ(test::read_file(t / "report.md.tmp"), "the user's own file");
}

TEST(SaveAs, ReplacingKeepsThePermissionBits) {
  TempDir t;
  test::write_file(t / "private.json", "{}");
  ::chmod((t / "private.json").c_str(), 0600);
  ASSERT_EQ(call_ok("save_text", Json{{"path", (t / "private.json").string()}, {"content", "{\"a\":1}"}}), 7);
  struct stat st {};
  ASSERT_EQ(::stat((t / "private.json").c_str(), &st), 0);
  // 0600 survives the replace, so the new file takes the old file's permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace pv

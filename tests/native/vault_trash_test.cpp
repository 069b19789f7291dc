/*
 * Tests listing and purging trash batches under ".plumvale/trash" in a root. A batch is a real
 * directory named with eight digits, a dash and six digits. Listing skips anything else and counts
 * each batch's top-level files. Purging checks the name before touching the disk, removes links
 * without following them, refuses a batch that is a file or a link, and refuses a trash folder
 * that leads out of the root.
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

// Builds the purge arguments of a root and a batch name.
Json purge(const TempDir& t, const std::string& batch) { return Json{{"path", t.str()}, {"batch", batch}}; }

TEST(VaultTrash, BatchesAreListedOldestFirstWithTheirTopLevelFiles) {
  TempDir t;
  // A root with no trash folder lists no batches rather than failing.
  EXPECT_EQ(call_ok("vault_trash_batches", Json{{"path", t.str()}}), Json::array());
  const fs::path trash = t / ".plumvale/trash";
  test::write_file(trash / "20240102-000000/甲.md", "x");
  test::write_file(trash / "20240102-000000/乙.md", "x");
  // A file inside a subfolder of a batch is not counted among its files.
  test::write_file(trash / "20240102-000000/角色/丙.md", "x");
  test::write_file(trash / "20240101-235959/角色/甲.md", "x");
  // A file with a batch-shaped name, a folder with a plain name, a folder with a differently
  // formatted name, and a link to a batch are all expected to be left out.
  test::write_file(trash / "20240103-000000", "a file, not a batch");
  fs::create_directories(trash / "notes");
  fs::create_directories(trash / "2024-01-01-0000");
  fs::create_directory_symlink(trash / "20240102-000000", trash / "20240104-000000");
  test::set_mtime_ms(trash / "20240101-235959", 1704153599000);
  Json list = call_ok("vault_trash_batches", Json{{"path", t.str()}});
  // Batches are sorted by name, oldest first. The second batch's mtime is not set, so it is read
  // back from the answer; its count of 2 leaves out the file in the subfolder.
  EXPECT_EQ(to_json_text(list), R"([{"name":"20240101-235959","mtimeMs":1704153599000,"files":0},)"
                                R"({"name":"20240102-000000","mtimeMs":)" +
                                    std::to_string(list[1]["mtimeMs"].get<long long>()) + R"(,"files":2}])");
  // A missing root is reported as not being a directory.
  EXPECT_EQ(call_err("vault_trash_batches", Json{{"path", (t / "none").string()}}), "不是目录: " + (t / "none").string());
}

TEST(VaultTrash, PurgeChecksTheNameAndRemovesOnlyTheBatch) {
  TempDir t, outside;
  // Each name breaks the format in one place: the dash, a seventh time digit, the separator, path
  // characters or a letter among the digits.
  for (const char* bad : {"2024-0101000000", "20240101-0000000", "20240101_000000", "../../../x", "2024010a-000000"})
    EXPECT_EQ(call_err("vault_trash_purge", purge(t, bad)), std::string("不是合法的回收站批次名: ") + bad);
  // A well-formed name that does not exist purges nothing and answers 0.
  EXPECT_EQ(call_ok("vault_trash_purge", purge(t, "99999999-999999")), 0);

  const fs::path trash = t / ".plumvale/trash";
  test::write_file(trash / "20240101-000000/甲.md", "x");
  test::write_file(trash / "20240101-000000/角色/乙.md", "x");
  // Links inside a batch are removed themselves, never followed.
  test::write_file(outside / "keep/precious.md", "precious");
  fs::create_directory_symlink(outside / "keep", trash / "20240101-000000/link-dir");
  fs::create_symlink(outside / "keep/precious.md", trash / "20240101-000000/link.md");
  // The answer counts the top-level non-directory entries removed: the file and the link to a
  // file, not the nested file or the link to a directory.
  EXPECT_EQ(call_ok("vault_trash_purge", purge(t, "20240101-000000")), 2);  // 甲.md and the link to a file
  // The whole batch directory is gone, links included, while the file behind the links is kept.
  EXPECT_FALSE(test::exists_nofollow(trash / "20240101-000000"));
  EXPECT_EQ(test::read_file(outside / "keep/precious.md"), "precious");

  test::write_file(trash / "20240102-000000/角色/甲.md", "x");
  // A batch whose only file sits in a subfolder still purges, and answers 0.
  EXPECT_EQ(call_ok("vault_trash_purge", purge(t, "20240102-000000")), 0);

  test::write_file(trash / "20240103-000000", "file");
  fs::create_directory_symlink(outside / "keep", trash / "20240104-000000");
  // A batch name that is a plain file, or a link to a directory, is refused and left on disk.
  EXPECT_EQ(call_err("vault_trash_purge", purge(t, "20240103-000000")), "拒绝删除非目录（或符号链接）: 20240103-000000");
  EXPECT_EQ(call_err("vault_trash_purge", purge(t, "20240104-000000")), "拒绝删除非目录（或符号链接）: 20240104-000000");
  EXPECT_TRUE(fs::exists(trash / "20240103-000000"));
  EXPECT_EQ(test::read_file(outside / "keep/precious.md"), "precious");
}

TEST(VaultTrash, TrashFolderLinkedOutOfTheRootIsNotPurged) {
  TempDir t, outside;
  test::write_file(outside / "20240101-000000/甲.md", "outside");
  fs::create_directories(t / ".plumvale");
  // The trash folder itself is a link to a directory outside the root.
  fs::create_directory_symlink(outside.path(), t / ".plumvale/trash");
  // The refusal names the full relative path of the batch, and the outside copy survives.
  EXPECT_EQ(call_err("vault_trash_purge", purge(t, "20240101-000000")),
            "非法相对路径（含 .. 或根组件）: .plumvale/trash/20240101-000000");
  EXPECT_EQ(test::read_file(outside / "20240101-000000/甲.md"), "outside");
}

}  // namespace
}  // namespace pv

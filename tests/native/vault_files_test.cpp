/*
 * Tests the plain file commands that work on paths under a root folder: listing assets, existence,
 * creating directories, removal, moving, reading bytes and importing a file. Every command takes
 * the root in "path" and resolves its relative path against it. A symlink that leads outside the
 * root is refused with the same illegal-path message that ".." gets. Each test builds its own
 * temporary tree and checks the disk afterwards as well as each answer.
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

// Builds the common argument object of a root and one relative path.
Json at(const TempDir& t, const std::string& rel) { return Json{{"path", t.str()}, {"relPath", rel}}; }
// Shared prefix of the error for paths that escape the root; the offending relative path follows
// it.
const std::string kIllegal = "非法相对路径（含 .. 或根组件）: ";

TEST(VaultFiles, ListAssetsListsPlainFilesInByteOrder) {
  TempDir t;
  // Hidden files and leftover ".pvtmp" temporary files are written too, to show they are still
  // listed.
  for (const char* n : {"图.png", "a.png", "B.png", ".hidden", ".x.md.3.pvtmp"}) test::write_file(t / "附件" / n, "x");
  // A directory and a symlink whose names end in ".png" are expected to be left out of the
  // listing.
  fs::create_directories(t / "附件/x.png");
  fs::create_symlink(t / "附件/a.png", t / "附件/y.png");
  // A millisecond modification time is set so the exact mtimeMs in the answer can be checked.
  test::set_mtime_ms(t / "附件/a.png", 1700000000999);
  Json list = call_ok("vault_list_assets", Json{{"path", t.str()}, {"subdir", "附件/"}});
  std::vector<std::string> names;
  for (const auto& a : list) names.push_back(a["name"]);
  // Names come in raw byte order: the dot-prefixed names first, then uppercase before lowercase,
  // and the UTF-8 name last.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", ".x.md.3.pvtmp", "B.png", "a.png", "图.png"}));
  EXPECT_EQ(to_json_text(list[3]), R"({"name":"a.png","relPath":"附件/a.png","size":1,"mtimeMs":1700000000999})");
  // A trailing separator on subdir, forward or back, is dropped before the name is joined with
  // "/".
  EXPECT_EQ(call_ok("vault_list_assets", Json{{"path", t.str()}, {"subdir", "附件\\"}})[3]["relPath"], "附件/a.png");
  test::write_file(t / "a/b/x.png", "x");
  // Inner backslashes in subdir are kept as written; only "/" plus the name is appended.
  EXPECT_EQ(call_ok("vault_list_assets", Json{{"path", t.str()}, {"subdir", "a\\b"}})[0]["relPath"], "a\\b/x.png");
  test::write_file(t / "r.md", "x");
  bool found = false;
  // A subdir of "." is joined as written, so the note appears as "./r.md".
  for (const auto& a : call_ok("vault_list_assets", Json{{"path", t.str()}, {"subdir", "."}}))
    found = found || a["relPath"] == "./r.md";
  EXPECT_TRUE(found);
  // A subdir that is missing, or that is a file, lists as an empty array rather than an error.
  EXPECT_EQ(call_ok("vault_list_assets", Json{{"path", t.str()}, {"subdir", "missing"}}), Json::array());
  EXPECT_EQ(call_ok("vault_list_assets", Json{{"path", t.str()}, {"subdir", "r.md"}}), Json::array());
  // The root itself must be a directory, while an empty subdir is refused as an empty path.
  EXPECT_EQ(call_err("vault_list_assets", Json{{"path", (t / "r.md").string()}, {"subdir", "a"}}),
            "不是目录: " + (t / "r.md").string());
  EXPECT_EQ(call_err("vault_list_assets", Json{{"path", t.str()}, {"subdir", ""}}), "相对路径为空");
}

TEST(VaultFiles, ExistsMkdirAndRemove) {
  TempDir t;
  fs::create_directories(t / "dir");
  test::write_file(t / "f.md", "x");
  // The link's target does not exist; the next checks show that existence follows links.
  fs::create_symlink(t / "nowhere", t / "broken.md");
  EXPECT_EQ(call_ok("vault_exists", at(t, "dir")), true);
  EXPECT_EQ(call_ok("vault_exists", at(t, "f.md")), true);
  EXPECT_EQ(call_ok("vault_exists", at(t, "broken.md")), false);
  EXPECT_EQ(call_ok("vault_exists", at(t, "missing")), false);

  // Creating a directory returns null, creates every level, and succeeds again when the directory
  // already exists.
  EXPECT_TRUE(call_ok("vault_mkdir", at(t, "a/b/c")).is_null());
  EXPECT_TRUE(fs::is_directory(t / "a/b/c"));
  EXPECT_TRUE(call_ok("vault_mkdir", at(t, "a/b/c")).is_null());
  // A path under a plain file cannot be created and reports the directory-creation failure.
  EXPECT_EQ(call_err("vault_mkdir", at(t, "f.md/sub")).rfind("创建目录失败: ", 0), 0u);

  // Removing a missing path is not an error.
  EXPECT_TRUE(call_ok("vault_remove", at(t, "missing.md")).is_null());
  // Directories are refused and left in place.
  EXPECT_EQ(call_err("vault_remove", at(t, "dir")).rfind("删除失败: ", 0), 0u);
  EXPECT_TRUE(fs::is_directory(t / "dir"));
  ::chmod((t / "f.md").c_str(), 0444);
  // A read-only file mode does not stop its removal.
  EXPECT_TRUE(call_ok("vault_remove", at(t, "f.md")).is_null());
  EXPECT_FALSE(fs::exists(t / "f.md"));
  // A link is removed itself, never its target.
  test::write_file(t / "target.md", "keep");
  fs::create_symlink(t / "target.md", t / "alias.md");
  EXPECT_TRUE(call_ok("vault_remove", at(t, "alias.md")).is_null());
  EXPECT_FALSE(test::exists_nofollow(t / "alias.md"));
  EXPECT_EQ(test::read_file(t / "target.md"), "keep");
}

// Moving refuses to overwrite anything, even a move onto itself, and creates missing parent
// folders of the target.
TEST(VaultFiles, MoveNeverReplaces) {
  TempDir t;
  test::write_file(t / "a.md", "a");
  test::write_file(t / "b.md", "b");
  auto move = [&](const std::string& from, const std::string& to) {
    return Json{{"path", t.str()}, {"from", from}, {"to", to}};
  };
  // A missing source is checked first, and its message names the source path.
  EXPECT_EQ(call_err("vault_move", move("missing.md", "c.md")), "源文件不存在: missing.md");
  EXPECT_EQ(call_err("vault_move", move("a.md", "b.md")), "目标已存在: b.md");
  EXPECT_EQ(call_err("vault_move", move("a.md", "a.md")), "目标已存在: a.md");
  EXPECT_EQ(test::read_file(t / "b.md"), "b");
  // The target's parent folders, here a trash batch folder, are created by the move.
  EXPECT_TRUE(call_ok("vault_move", move("a.md", ".plumvale/trash/20240101-000000/a.md")).is_null());
  EXPECT_EQ(test::read_file(t / ".plumvale/trash/20240101-000000/a.md"), "a");
  EXPECT_FALSE(fs::exists(t / "a.md"));
  test::write_file(t / "dir/inner/x.md", "x");
  // Whole directories move with their contents, and a backslash in the target acts as a separator.
  EXPECT_TRUE(call_ok("vault_move", move("dir", "moved\\dir")).is_null());
  EXPECT_EQ(test::read_file(t / "moved/dir/inner/x.md"), "x");
  EXPECT_EQ(call_err("vault_move", move("../x", "y")), kIllegal + "../x");
}

TEST(VaultFiles, ReadBytesAndImport) {
  TempDir t, outside;
  test::write_file(t / "a.bin", std::string("\x00\x01\xff", 3));
  // Calls run_command directly so the raw JSON text of the answer can be compared.
  CallAnswer bytes = test::run_command("vault_read_bytes", at(t, "a.bin"));
  ASSERT_TRUE(bytes.ok);
  // Bytes come back as a JSON array of numbers from 0 to 255.
  EXPECT_EQ(bytes.json, "[0,1,255]");
  fs::create_directories(t / "dir");
  // Reading a directory fails with a message that starts with the full path.
  EXPECT_EQ(call_err("vault_read_bytes", at(t, "dir")).rfind("读取失败 " + (t / "dir").string() + ": ", 0), 0u);

  test::write_file(outside / "pic.png", "PNG");
  test::write_file(t / "附件/pic.png", "old");
  Json args{{"path", t.str()}, {"source", (outside / "pic.png").string()}, {"relPath", "附件/pic.png"}};
  // Importing copies an outside file over an existing one and answers with an integer.
  EXPECT_TRUE(call_ok("vault_import_file", args).is_number_integer());
  EXPECT_EQ(test::read_file(t / "附件/pic.png"), "PNG");
  args["source"] = (outside / "missing.png").string();
  EXPECT_EQ(call_err("vault_import_file", args), "源文件不存在: " + (outside / "missing.png").string());
  args["source"] = outside.str();
  // A directory given as the source is reported the same way as a missing source.
  EXPECT_EQ(call_err("vault_import_file", args), "源文件不存在: " + outside.str());
  args["relPath"] = "../escape.png";
  EXPECT_EQ(call_err("vault_import_file", args), kIllegal + "../escape.png");
}

TEST(VaultFiles, LinksLeadingOutOfTheRootAreRefused) {
  TempDir t, outside;
  test::write_file(outside / "secret.txt", "secret");
  fs::create_directories(t / "root");
  // One link leads to a directory outside the root, and another to a file outside it.
  fs::create_directory_symlink(outside.path(), t / "root/out");
  fs::create_symlink(outside / "secret.txt", t / "root/secret.md");
  Json base{{"path", (t / "root").string()}};
  auto with = [&](const char* key, const std::string& v) {
    Json j = base;
    j[key] = v;
    return j;
  };
  // Even a direct link to an outside file is refused, not only paths that pass through a linked
  // directory.
  EXPECT_EQ(call_err("vault_read_bytes", with("relPath", "secret.md")), kIllegal + "secret.md");
  EXPECT_EQ(call_err("vault_read_bytes", with("relPath", "out/secret.txt")), kIllegal + "out/secret.txt");
  EXPECT_EQ(call_err("vault_exists", with("relPath", "out/secret.txt")), kIllegal + "out/secret.txt");
  EXPECT_EQ(call_err("vault_mkdir", with("relPath", "out/new")), kIllegal + "out/new");
  EXPECT_EQ(call_err("vault_remove", with("relPath", "out/secret.txt")), kIllegal + "out/secret.txt");
  EXPECT_EQ(call_err("vault_list_assets", with("subdir", "out")), kIllegal + "out");
  Json mv = base;
  mv["from"] = "out/secret.txt";
  mv["to"] = "stolen.txt";
  // A move is refused when its source leads outside the root.
  EXPECT_EQ(call_err("vault_move", mv), kIllegal + "out/secret.txt");
  mv["from"] = "secret.md";
  mv["to"] = "out/planted.md";
  // A move is also refused when its target leads outside the root, even with a source inside.
  EXPECT_EQ(call_err("vault_move", mv), kIllegal + "out/planted.md");
  EXPECT_EQ(test::read_file(outside / "secret.txt"), "secret");
  // The outside directory still holds only its one original file, so nothing was planted there.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace pv

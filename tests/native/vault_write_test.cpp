/*
 * Tests the relative-path rules and the text and byte write commands. resolve_rel_path joins a
 * relative path onto a root, or refuses it with a message that the write commands pass on for each
 * entry. vault_write_texts writes each entry in place and answers one result per entry, in input
 * order. It checks an optional expected modification time and a create-only flag, keeps the file
 * mode, and leaves no ".pvtmp" temporary files behind. vault_write_bytes writes one binary file,
 * creating the root if needed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "support/folder_calls.hpp"
#include "support/temp_dir.hpp"
#include "vault/rel_path.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::call_err;
using test::call_ok;
using test::TempDir;

// Builds one write entry with its relative path and text content.
Json entry(const std::string& rel, const std::string& content) { return Json{{"relPath", rel}, {"content", content}}; }

// Runs a text write batch and expects the command as a whole to succeed, even when single entries
// fail.
Json write_texts(const TempDir& t, Json entries) {
  return call_ok("vault_write_texts", Json{{"path", t.str()}, {"entries", std::move(entries)}});
}

TEST(VaultRelPath, RuleTable) {
  struct Case {
    const char* rel;
    // joined is the expected path after resolving against the root "R".
    const char* message;  // nullptr: accepted
    const char* joined;
  } cases[] = {
      {"a/b.md", nullptr, "R/a/b.md"},
      {"a\\b.md", nullptr, "R/a/b.md"},
      {"./a//b.md/", nullptr, "R/a/b.md"},
      {".", nullptr, "R"},
      {"./.", nullptr, "R"},
      {"a/.../b.md", nullptr, "R/a/.../b.md"},
      {" a.md ", nullptr, "R/ a.md "},
      {"a/C:x.md", nullptr, "R/a/C:x.md"},
      {"", "相对路径为空", nullptr},
      {"   ", "相对路径为空", nullptr},
      {"\xE3\x80\x80\xE3\x80\x80", "相对路径为空", nullptr},
      {"C:/x.md", "拒绝绝对路径: C:/x.md", nullptr},
      {"C:\\x.md", "拒绝绝对路径: C:\\x.md", nullptr},
      {"\\\\server\\share\\x.md", "拒绝绝对路径: \\\\server\\share\\x.md", nullptr},
      {"///x", "拒绝绝对路径: ///x", nullptr},
      {"/x.md", "非法相对路径（含 .. 或根组件）: /x.md", nullptr},
      {"\\x.md", "非法相对路径（含 .. 或根组件）: \\x.md", nullptr},
      {"C:x.md", "非法相对路径（含 .. 或根组件）: C:x.md", nullptr},
      {"//", "非法相对路径（含 .. 或根组件）: //", nullptr},
      {"a/../b.md", "非法相对路径（含 .. 或根组件）: a/../b.md", nullptr},
      {"..", "非法相对路径（含 .. 或根组件）: ..", nullptr},
  };
  for (const auto& c : cases) {
    // Each case resolves against the same root string "R".
    auto r = resolve_rel_path("R", c.rel);
    if (c.message) {
      ASSERT_FALSE(r.ok()) << c.rel;
      EXPECT_EQ(r.error(), c.message);
    } else {
      ASSERT_TRUE(r.ok()) << c.rel << ": " << r.error();
      EXPECT_EQ(r->joined, c.joined);
    }
  }
  // A NUL inside a segment would cut the name short in every system call.
  auto nul = resolve_rel_path("R", std::string("a\0b.md", 6));
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error().rfind("非法相对路径（含 .. 或根组件）: ", 0), 0u);
}

TEST(VaultWrite, BatchWritesAtomicallyAndReportsRefusedEntriesInPlace) {
  TempDir t;
  // The first entry escapes the root; it is refused in its own slot while the other two are still
  // written.
  Json out = write_texts(t, Json::array({entry("../x.md", "x"), entry("角色/甲.md", "甲"), entry("empty.md", "")}));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(to_json_text(out[0]),
            R"({"relPath":"../x.md","ok":false,"conflict":false,"mtimeMs":null,"error":"非法相对路径（含 .. 或根组件）: ../x.md"})");
  // A written entry reports the joined absolute path rather than the relative one.
  EXPECT_EQ(out[1]["relPath"], t.str() + "/角色/甲.md");
  EXPECT_TRUE(out[1]["ok"].get<bool>());
  EXPECT_TRUE(out[1]["error"].is_null());
  struct stat st {};
  ASSERT_EQ(::stat((t / "角色/甲.md").c_str(), &st), 0);
  // mtimeMs is the file's modification time in whole milliseconds, with the nanosecond part
  // truncated.
  EXPECT_EQ(out[1]["mtimeMs"].get<long long>(), st.st_mtim.tv_sec * 1000LL + st.st_mtim.tv_nsec / 1000000);
  EXPECT_EQ(test::read_file(t / "角色/甲.md"), "甲");
  EXPECT_EQ(test::read_file(t / "empty.md"), "");
  // Nothing appears in the parent of the root, where "../x.md" would have landed.
  EXPECT_FALSE(fs::exists(t.path().parent_path() / "x.md"));
  // count_with_suffix is used throughout to check that no temporary ".pvtmp" file is left behind.
  EXPECT_EQ(test::count_with_suffix(t.path(), ".pvtmp"), 0);
  // Unlike vault_write_bytes, the text command does not create a missing root.
  EXPECT_EQ(call_err("vault_write_texts", Json{{"path", (t / "missing").string()}, {"entries", Json::array()}}),
            "不是目录: " + (t / "missing").string());
  EXPECT_EQ(write_texts(t, Json::array()), Json::array());
}

TEST(VaultWrite, ExpectedTimesGuardAgainstOutsideChanges) {
  TempDir t;
  test::write_file(t / "a.md", "v1");
  test::set_mtime_ms(t / "a.md", 1700000000123);
  Json e = entry("a.md", "v2");
  // The expected time matches the file's time, so the first write goes through.
  e["expectedMtimeMs"] = 1700000000123;
  Json first = write_texts(t, Json::array({e}))[0];
  ASSERT_TRUE(first["ok"].get<bool>()) << first;
  // The same entry again, with the time it no longer has.
  e["content"] = "v3";
  // The file's time changed with the first write, so the old expected time no longer matches.
  Json second = write_texts(t, Json::array({e}))[0];
  EXPECT_FALSE(second["ok"].get<bool>());
  EXPECT_TRUE(second["conflict"].get<bool>());
  EXPECT_EQ(second["error"], "磁盘上的文件已被外部修改");
  // A conflict reports the time now on disk, which is the time the first write produced.
  EXPECT_EQ(second["mtimeMs"], first["mtimeMs"]);
  EXPECT_EQ(test::read_file(t / "a.md"), "v2");
  // A file that is gone: a conflict, and nothing is created.
  Json gone = entry("gone.md", "x");
  // Any expected time on a missing file is a conflict, with mtimeMs null.
  gone["expectedMtimeMs"] = 5;
  Json r = write_texts(t, Json::array({gone}))[0];
  EXPECT_EQ(to_json_text(r), "{\"relPath\":\"" + (t / "gone.md").string() +
                                 "\",\"ok\":false,\"conflict\":true,\"mtimeMs\":null,\"error\":\"文件已不存在\"}");
  EXPECT_FALSE(fs::exists(t / "gone.md"));
  // Before the epoch reads as 0, and 0 matches it.
  test::write_file(t / "old.md", "o");
  // The time is set 5000 ms before the epoch; the write with an expected time of 0 succeeds.
  test::set_mtime_ms(t / "old.md", -5000);
  Json old = entry("old.md", "n");
  old["expectedMtimeMs"] = 0;
  EXPECT_TRUE(write_texts(t, Json::array({old}))[0]["ok"].get<bool>());
}

TEST(VaultWrite, CreateOnlyNeverReplacesAnExistingFile) {
  TempDir t;
  test::write_file(t / "附件/图片.png", "existing");
  Json e = entry("附件/图片.png", "new");
  e["createOnly"] = true;
  // createOnly refuses an existing target as a conflict, even when no expected time is given.
  Json r = write_texts(t, Json::array({e}))[0];
  EXPECT_FALSE(r["ok"].get<bool>());
  EXPECT_TRUE(r["conflict"].get<bool>());
  EXPECT_EQ(r["error"], "文件已存在");
  EXPECT_EQ(test::read_file(t / "附件/图片.png"), "existing");
  e["relPath"] = "附件/图片-2.png";
  EXPECT_TRUE(write_texts(t, Json::array({e}))[0]["ok"].get<bool>());
  EXPECT_EQ(test::read_file(t / "附件/图片-2.png"), "new");
  EXPECT_EQ(test::count_with_suffix(t.path(), ".pvtmp"), 0);
}

TEST(VaultWrite, FailuresLeaveTheTargetAndNoTemporaryFile) {
  TempDir t;
  fs::create_directories(t / "folder.md/inner");
  test::write_file(t / "file", "f");
  test::write_file(t / "ro.md", "keep");
  ::chmod((t / "ro.md").c_str(), 0444);
  // The entries fail in three ways: the target is a directory, the parent is a plain file, and the
  // target is read-only.
  Json out = write_texts(t, Json::array({entry("folder.md", "x"), entry("file/child.md", "x"), entry("ro.md", "x")}));
  EXPECT_EQ(out[0]["error"].get<std::string>().rfind("替换目标文件失败: ", 0), 0u) << out[0];
  EXPECT_EQ(out[1]["error"].get<std::string>().rfind("创建目录失败: ", 0), 0u) << out[1];
  EXPECT_EQ(out[2]["error"].get<std::string>().rfind("替换目标文件失败: ", 0), 0u) << out[2];
  // The failed writes leave the existing directory and the read-only file's content as they were.
  EXPECT_TRUE(fs::is_directory(t / "folder.md/inner"));
  EXPECT_EQ(test::read_file(t / "ro.md"), "keep");
  EXPECT_EQ(test::count_with_suffix(t.path(), ".pvtmp"), 0);
}

TEST(VaultWrite, PermissionBitsSurviveARewrite) {
  TempDir t;
  test::write_file(t / "private.md", "secret");
  ::chmod((t / "private.md").c_str(), 0600);
  ASSERT_TRUE(write_texts(t, Json::array({entry("private.md", "still secret")}))[0]["ok"].get<bool>());
  struct stat st {};
  ASSERT_EQ(::stat((t / "private.md").c_str(), &st), 0);
  // Only the permission bits are compared, and the rewrite keeps 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(test::read_file(t / "private.md"), "still secret");
}

TEST(VaultWrite, LinksOutOfTheRootAreRefusedWithNothingWritten) {
  TempDir t, outside;
  fs::create_directories(t / "root");
  // One link leads outside the root, and another points to a folder inside it.
  fs::create_directory_symlink(outside.path(), t / "root/角色");
  fs::create_directories(t / "root/inner");
  fs::create_directory_symlink(t / "root/inner", t / "root/alias");
  const std::string root = (t / "root").string();
  Json out = call_ok("vault_write_texts",
                     Json{{"path", root}, {"entries", Json::array({entry("角色/甲.md", "x"), entry("角色/new/乙.md", "y"),
                                                                    entry("alias/ok.md", "z")})}});
  EXPECT_EQ(out[0]["error"], "非法相对路径（含 .. 或根组件）: 角色/甲.md");
  // A new file under a new folder behind the outside link is refused as well, so no folder is
  // created outside.
  EXPECT_EQ(out[1]["error"], "非法相对路径（含 .. 或根组件）: 角色/new/乙.md");
  EXPECT_TRUE(fs::is_empty(outside.path()));
  // A link that stays inside the root is fine.
  EXPECT_TRUE(out[2]["ok"].get<bool>()) << out[2];
  EXPECT_EQ(test::read_file(t / "root/inner/ok.md"), "z");
  // The root itself may be a link.
  fs::create_directory_symlink(t / "root", t / "root-link");
  // A root given as a link is accepted, and the file lands in the real folder.
  EXPECT_TRUE(call_ok("vault_write_texts", Json{{"path", (t / "root-link").string()},
                                                {"entries", Json::array({entry("b.md", "b")})}})[0]["ok"].get<bool>());
  EXPECT_EQ(test::read_file(t / "root/b.md"), "b");
}

TEST(VaultWrite, ConcurrentWritesOfOneFileLeaveOneWholeInput) {
  TempDir t;
  std::vector<std::string> inputs;
  // Eight inputs of 200000 bytes, each made of a single different letter, so any mix of two writes
  // would show.
  for (int i = 0; i < 8; ++i) inputs.push_back(std::string(200000, static_cast<char>('a' + i)));
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { write_texts(t, Json::array({entry("same.md", inputs[i])})); });
  for (auto& th : threads) th.join();
  std::string got = test::read_file(t / "same.md");
  // The final content must equal one input in full, whichever write finished last.
  EXPECT_NE(std::find(inputs.begin(), inputs.end(), got), inputs.end());
  EXPECT_EQ(test::count_with_suffix(t.path(), ".pvtmp"), 0);
}

TEST(VaultWrite, ArgumentsAreRefusedBeforeAnythingIsWritten) {
  TempDir t;
  // A fractional expected time, missing content and a non-string path each make the whole command
  // fail.
  for (const char* bad : {R"({"relPath":"a.md","content":"x","expectedMtimeMs":1.5})", R"({"relPath":"a.md"})",
                          R"({"relPath":5,"content":"x"})"}) {
    // The bad entry comes after a valid one, so the final emptiness check shows the valid entry
    // was not written either.
    Json args{{"path", t.str()}, {"entries", Json::array({entry("first.md", "1"), parse_json(bad).value()})}};
    EXPECT_FALSE(test::run_command("vault_write_texts", args).ok) << bad;
  }
  // Byte arrays must hold integers from 0 to 255.
  for (const char* bytes : {"[256]", "[-1]", "[1.5]"}) {
    // The JSON is built from text so that out-of-range and fractional byte values can be given.
    auto args = parse_json(std::string(R"({"path":")") + t.str() + R"(","relPath":"b.bin","bytes":)" + bytes + "}");
    EXPECT_FALSE(test::run_command("vault_write_bytes", args.value()).ok) << bytes;
  }
  // None of the refused calls wrote anything into the root.
  EXPECT_TRUE(fs::is_empty(t.path()));
}

TEST(VaultWrite, BytesCreateTheRootAndAnswerTheTime) {
  TempDir t;
  const std::string root = (t / "new/root").string();
  // Both missing levels of the root and the backslash-separated subfolder are created, and the
  // answer is an integer.
  Json mtime = call_ok("vault_write_bytes", Json{{"path", root}, {"relPath", "附件\\a.png"}, {"bytes", Json::binary({0, 1, 255})}});
  EXPECT_TRUE(mtime.is_number_integer());
  EXPECT_EQ(test::read_file(t / "new/root/附件/a.png"), std::string("\x00\x01\xff", 3));
  // An escaping path is refused with the same illegal-path message used everywhere else.
  EXPECT_EQ(call_err("vault_write_bytes", Json{{"path", root}, {"relPath", "../x.png"}, {"bytes", Json::binary({1})}}),
            "非法相对路径（含 .. 或根组件）: ../x.png");
}

}  // namespace
}  // namespace pv

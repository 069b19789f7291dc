/*
 * Tests the file operations pages may run through a scope of allowed folders. The fixture builds a
 * scope from the config, data, cache and logs folders and names the webview profile folder as the
 * second argument. Each call then goes through run_fs_operation with an operation name and JSON
 * arguments, as a page would send them. The tests cover reading and writing inside the scope and
 * refusing paths that escape it through "..", links or a shared name prefix. They also cover
 * keeping the webview profile unreachable even through a parent folder or a link, grants for files
 * picked in dialogs, and keeping the file mode when a file is replaced. The rest covers folder
 * creation and removal, and argument errors that throw and change nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/args.hpp"
#include "lib/shell_fs.hpp"
#include "support/temp_dir.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

class ShellFs : public ::testing::Test {
 protected:
  ShellFs()
      : data(t / "data/com.plumvale.plumvale"),
        home(t / "home"),
        scope({t / "config/com.plumvale.plumvale", data, t / "cache/com.plumvale.plumvale", data / "logs"},
              data / "webview") {
    // Creating webview/data means refusals of the profile come from the rule, not from a missing
    // path.
    fs::create_directories(data / "webview/data");
    fs::create_directories(home);
  }

  // Failures come back in the Result, but a malformed argument throws ArgumentError instead.
  Result<Json> call(std::string_view op, Json args) { return run_fs_operation(scope, op, args); }
  static Json at(const fs::path& p) { return Json{{"path", p.string()}}; }
  // Adds one extra argument to the {"path": ...} object.
  static Json with(const fs::path& p, const char* key, Json value) {
    Json j = at(p);
    j[key] = std::move(value);
    return j;
  }

  // Declared first so the temporary folder exists before data, home and scope are built from it in
  // the constructor.
  TempDir t;
  fs::path data, home;
  FsScope scope;
};

TEST_F(ShellFs, WritesBelowTheDataFolderAndReadsThemBack) {
  // "recursive" true also creates the missing parents.
  ASSERT_TRUE(call("mkdir", with(data / "profiles/u1/projects", "recursive", true)).ok());
  auto w = call("write_text_file", with(data / "profiles/u1/store.v1.json.enc", "text", "秘密"));
  ASSERT_TRUE(w.ok()) << w.error();
  EXPECT_EQ(test::read_file(data / "profiles/u1/store.v1.json.enc"), "秘密");
  auto r = call("read_text_file", at(data / "profiles/u1/store.v1.json.enc"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), "秘密");

  EXPECT_FALSE(call("write_file", with(data / "images/a.png", "bytes", Json::binary({0, 1, 255}))).ok());  // no folder yet
  ASSERT_TRUE(call("mkdir", at(data / "images")).ok());
  ASSERT_TRUE(call("write_file", with(data / "images/a.png", "bytes", Json::binary({0, 1, 255}))).ok());
  auto bytes = call("read_file", at(data / "images/a.png"));
  ASSERT_TRUE(bytes.ok());
  // A binary read result is written as a list of numbers.
  EXPECT_EQ(to_json_text(bytes.value()), "[0,1,255]");
  EXPECT_EQ(call("exists", at(data / "images/a.png")).value(), true);
  EXPECT_EQ(call("exists", at(data / "images/b.png")).value(), false);

  // The other application folders are in scope too; none exists yet.
  EXPECT_TRUE(call("mkdir", with(t / "cache/com.plumvale.plumvale/x", "recursive", true)).ok());
  // exists on a missing in-scope folder answers successfully rather than failing.
  EXPECT_TRUE(call("exists", at(t / "config/com.plumvale.plumvale")).ok());
}

TEST_F(ShellFs, PathsOutsideTheScopeAreRefusedAndNothingIsWritten) {
  fs::create_directories(data / "sub");
  fs::create_symlink(home, data / "sub/out");  // a link leading outside
  fs::create_symlink(home / "nowhere.txt", data / "dangling.txt");
  const fs::path escapes[] = {
      home / "t.txt",                          // the same name in the home folder
      data / "../t.txt",                       // a ".." escape
      data / "sub/../../t.txt",                //
      data / "sub/out/t.txt",                  // through the link
      t / "data/com.plumvale.plumvale-x/t.txt",  // a sibling sharing the prefix
      "relative/t.txt",
  };
  // Each escape is tried with five operations, and every refusal names "plugin:fs|" plus the
  // operation.
  for (const auto& p : escapes) {
    for (auto op : {"write_text_file", "read_text_file", "exists", "mkdir", "remove"}) {
      // Every call carries "text", so the write_text_file call is well formed and fails only on
      // the path.
      Json args = with(p, "text", "x");
      auto r = call(op, args);
      ASSERT_FALSE(r.ok()) << op << " " << p;
      EXPECT_NE(r.error().find(std::string("plugin:fs|") + op), std::string::npos) << r.error();
    }
  }
  // A link to a file that does not exist yet would create it outside.
  for (auto op : {"write_text_file", "read_text_file", "exists"}) {
    EXPECT_FALSE(call(op, with(data / "dangling.txt", "text", "x")).ok()) << op;
  }
  // After all attempts nothing has landed in the home folder or in the folder above data.
  EXPECT_TRUE(fs::is_empty(home));
  EXPECT_FALSE(fs::exists(t / "data/t.txt"));
  // Removing such a link removes the link alone.
  EXPECT_TRUE(call("remove", at(data / "dangling.txt")).ok());
  // The link itself is gone.
  EXPECT_FALSE(fs::is_symlink(data / "dangling.txt"));
}

TEST_F(ShellFs, TheWebViewProfileIsNeverReachable) {
  test::write_file(data / "webview/data/localstorage.db", "page data");
  // Both the profile file and the profile folder itself are refused for every operation.
  for (auto op : {"read_file", "write_text_file", "exists", "remove", "mkdir"}) {
    EXPECT_FALSE(call(op, with(data / "webview/data/localstorage.db", "text", "x")).ok()) << op;
    EXPECT_FALSE(call(op, with(data / "webview", "text", "x")).ok()) << op;
  }
  // Removing a folder that holds the profile would reach it as well;
  // making sure that folder exists does not.
  EXPECT_FALSE(call("remove", with(data, "recursive", true)).ok());
  // A recursive mkdir on an existing folder succeeds, unlike a non-recursive one (see the folders
  // test).
  EXPECT_TRUE(call("mkdir", with(data, "recursive", true)).ok());
  // So would a link to it.
  fs::create_symlink(data / "webview", data / "pv");
  // Following the link lands inside the profile, so the read is refused, and the next line shows
  // the profile file is unchanged.
  EXPECT_FALSE(call("read_file", at(data / "pv/data/localstorage.db")).ok());
  EXPECT_EQ(test::read_file(data / "webview/data/localstorage.db"), "page data");
}

TEST_F(ShellFs, PickedFilesBecomeReadableAndUnpickedOnesStayRefused) {
  test::write_file(home / "picked.png", "P");
  test::write_file(home / "other.png", "O");
  // Outside the scope until it is picked.
  EXPECT_FALSE(call("read_file", at(home / "picked.png")).ok());
  // false marks a pick from an open dialog, which grants reading only.
  scope.allow_picked(home / "picked.png", false);
  auto r = call("read_file", at(home / "picked.png"));
  ASSERT_TRUE(r.ok()) << r.error();
  // The file holds "P", which is byte 80.
  EXPECT_EQ(to_json_text(r.value()), "[80]");
  EXPECT_FALSE(call("read_file", at(home / "other.png")).ok());
  // Picked in an open dialog: read only.
  EXPECT_FALSE(call("write_text_file", with(home / "picked.png", "text", "x")).ok());
  EXPECT_EQ(test::read_file(home / "picked.png"), "P");
  // Picked in a save dialog: also writable, not yet existing.
  scope.allow_picked(home / "export.json", true);
  EXPECT_TRUE(call("write_text_file", with(home / "export.json", "text", "{}")).ok());
  EXPECT_EQ(test::read_file(home / "export.json"), "{}");
  // A save pick grants writing but not removal.
  EXPECT_FALSE(call("remove", at(home / "export.json")).ok());
}

TEST_F(ShellFs, ReplacingAFileKeepsItsModeAndALinkInsideIsFollowed) {
  test::write_file(data / "a.txt", "old");
  ::chmod((data / "a.txt").c_str(), 0640);
  fs::create_symlink(data / "a.txt", data / "link.txt");
  ASSERT_TRUE(call("write_text_file", with(data / "link.txt", "text", "new")).ok());
  // Still a link, so the write went through it to a.txt instead of replacing the link with a file.
  EXPECT_TRUE(fs::is_symlink(data / "link.txt"));
  EXPECT_EQ(test::read_file(data / "a.txt"), "new");
  // The target keeps mode 0640 after being rewritten.
  EXPECT_EQ(fs::status(data / "a.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Removing the link removes the link, not the file.
  ASSERT_TRUE(call("remove", at(data / "link.txt")).ok());
  EXPECT_FALSE(fs::exists(data / "link.txt"));
  EXPECT_EQ(test::read_file(data / "a.txt"), "new");
}

TEST_F(ShellFs, FoldersAndTheirRemoval) {
  ASSERT_TRUE(call("mkdir", with(data / "tmp/maps", "recursive", true)).ok());
  EXPECT_FALSE(call("mkdir", at(data / "tmp/maps")).ok());  // exists
  EXPECT_FALSE(call("mkdir", at(data / "x/y")).ok());       // no parent
  test::write_file(data / "tmp/maps/m.png", "m");
  EXPECT_FALSE(call("remove", at(data / "tmp")).ok());  // not empty
  EXPECT_TRUE(fs::exists(data / "tmp/maps/m.png"));
  // Recursive removal deletes the folder together with its contents.
  EXPECT_TRUE(call("remove", with(data / "tmp", "recursive", true)).ok());
  EXPECT_FALSE(fs::exists(data / "tmp"));
  EXPECT_FALSE(call("remove", at(data / "tmp")).ok());  // already gone
}

TEST_F(ShellFs, TextIsDecodedLikeThePageDecoderAndBadArgumentsChangeNothing) {
  test::write_file(data / "bad.txt", "a\xff" "b");
  // The invalid 0xff byte becomes the UTF-8 replacement character EF BF BD.
  EXPECT_EQ(call("read_text_file", at(data / "bad.txt")).value(), "a\xEF\xBF\xBD" "b");
  EXPECT_THROW(call("write_file", with(data / "n.bin", "bytes", Json::array({1, 256}))), ArgumentError);
  EXPECT_THROW(call("write_text_file", with(data / "n.txt", "text", 5)), ArgumentError);
  EXPECT_THROW(call("exists", Json{{"path", 1}}), ArgumentError);
  EXPECT_FALSE(fs::exists(data / "n.bin"));
  EXPECT_FALSE(fs::exists(data / "n.txt"));
  // read_dir is refused even on the data folder.
  EXPECT_FALSE(call("read_dir", at(data)).ok());
}

TEST(ShellAppFolders, NamedFoldersResolve) {
  // AppData and AppLocalData both map to the given folder, while AppConfig and AppCache are other
  // folders with the same final name. Names are matched with exact case, and Home is unknown.
  AppFolders f = resolve_app_folders("/d/com.plumvale.plumvale");
  EXPECT_EQ(app_folder(f, "AppData").value(), "/d/com.plumvale.plumvale");
  EXPECT_EQ(app_folder(f, "AppLocalData").value(), "/d/com.plumvale.plumvale");
  EXPECT_EQ(app_folder(f, "AppConfig")->filename(), "com.plumvale.plumvale");
  EXPECT_EQ(app_folder(f, "AppCache")->filename(), "com.plumvale.plumvale");
  EXPECT_FALSE(app_folder(f, "Home").ok());
  EXPECT_FALSE(app_folder(f, "appdata").ok());
}

}  // namespace
}  // namespace pv

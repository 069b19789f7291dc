/*
 * Tests the folder scan and probe commands. The scan walks a root depth-first in byte order. It
 * returns note files with their content and size, along with skipped directories, other
 * directories, other files, the root marker text, warnings and a truncation flag. The probe
 * reports whether a path is a vault, based on an Obsidian folder or a marker file, along with
 * top-level note and folder counts and the marker's schemaVersion. One test compares a generated
 * folder with the manifest its generator returns, and the others build small trees by hand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "support/folder_calls.hpp"
#include "support/temp_dir.hpp"
#include "support/vault_fixture.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::call_err;
using test::call_ok;
using test::TempDir;

// Calls the scan command and expects it to succeed.
Json scan(const fs::path& p) { return call_ok("vault_scan", Json{{"path", p.string()}}); }
Json probe(const fs::path& p) { return call_ok("vault_probe", Json{{"path", p.string()}}); }

TEST(VaultScan, LargeGeneratedFolderMatchesItsManifest) {
  TempDir t;
  // Builds a large fixture folder and gets back the manifest of what each part of the scan should
  // contain.
  auto manifest = test::generate_vault(t.path(), {});
  Json s = scan(t.path());
  EXPECT_EQ(s["root"], t.str());
  EXPECT_FALSE(s["truncated"].get<bool>());
  ASSERT_EQ(s["files"].size(), manifest.notes.size());
  std::string previous;
  auto expected = manifest.notes.begin();
  for (const auto& f : s["files"]) {
    const std::string rel = f["relPath"];
    // An empty previous string sorts before any path, so the first comparison always holds.
    EXPECT_LT(previous, rel);  // byte order
    previous = rel;
    // Notes are compared in order with the manifest map, which is sorted by path.
    ASSERT_EQ(rel, expected->first);
    EXPECT_EQ(f["content"].get<std::string>(), expected->second) << rel;
    struct stat st {};
    ASSERT_EQ(::stat((t / rel).c_str(), &st), 0);
    // Size is the byte size reported by stat, not the length of the decoded content.
    EXPECT_EQ(f["size"].get<long long>(), st.st_size);
    ++expected;
  }
  auto as_set = [](const Json& a) { return a.get<std::set<std::string>>(); };
  EXPECT_EQ(as_set(s["skippedDirs"]), manifest.skipped_dirs);
  EXPECT_EQ(as_set(s["dirs"]), manifest.dirs);
  // Exactly 500 other files are reported, each of them one that the manifest lists.
  EXPECT_EQ(s["otherFiles"].size(), 500u);
  for (const auto& o : s["otherFiles"]) EXPECT_TRUE(manifest.other_files.count(o.get<std::string>())) << o;
  EXPECT_EQ(as_set(s["warnings"]), manifest.warnings);
  // The marker is returned as the raw text of the marker file, including its trailing newline.
  EXPECT_EQ(s["marker"], "{\"app\":\"plumvale\",\"schemaVersion\":1,\"extra\":true}\n");
  // The same folder always scans to the same answer.
  EXPECT_EQ(to_json_text(scan(t.path())), to_json_text(s));
  // Its journal and trash, which the scan skips, are read by their own commands.
  Json lines = call_ok("journal_tail", Json{{"root", t.str()}, {"relPath", ".plumvale/journal.jsonl"}, {"maxLines", 5000}});
  // The journal tail returns all 2000 lines, since that is fewer than maxLines, and ends with the
  // newest line.
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_EQ(lines.back(), "{\"ts\":1700000002999,\"kind\":\"update\"}");
  Json batches = call_ok("vault_trash_batches", Json{{"path", t.str()}});
  ASSERT_EQ(batches.size(), 2u);
  // Batch file counts come from the generated trash: the first batch has no top-level files and
  // the second has one.
  EXPECT_EQ(batches[0]["files"], 0);
  EXPECT_EQ(batches[1]["files"], 1);
}

TEST(VaultScan, WalkOrderIsByteOrderAndDepthFirst) {
  TempDir t;
  test::write_file(t / "b.md", "b");
  test::write_file(t / "a/z.md", "z");
  test::write_file(t / "B.md", "B");
  test::write_file(t / "a/y.txt", "y");
  test::write_file(t / "c.txt", "c");
  test::write_file(t / "a/plumvale.json", "{}");
  // This file is named with a literal backslash at the root. The next checks show it is reported
  // as "a/b.md".
  test::write_file(t / "a\\b.md", "backslash");
  fs::create_directories(t / "A/.git");
  fs::create_directories(t / "node_modules");
  Json s = scan(t.path());
  // ".git" is skipped even when nested, and "node_modules" at the root; skipped folders are not
  // listed among dirs.
  EXPECT_EQ(to_json_text(s["skippedDirs"]), R"(["A/.git","node_modules"])");
  EXPECT_EQ(to_json_text(s["dirs"]), R"(["A","a"])");
  // "plumvale.json" outside the root is an ordinary other file.
  EXPECT_EQ(to_json_text(s["otherFiles"]), R"(["a/plumvale.json","a/y.txt","c.txt"])");
  std::vector<std::string> rels;
  for (const auto& f : s["files"]) rels.push_back(f["relPath"]);
  // "B.md" sorts before "a" by byte value, and a's children follow it before "b.md", which shows
  // the walk is depth-first.
  EXPECT_EQ(rels, (std::vector<std::string>{"B.md", "a/b.md", "a/z.md", "b.md"}));
  // With no marker file at the root, marker is null.
  EXPECT_TRUE(s["marker"].is_null());
  EXPECT_EQ(s["warnings"], Json::array());
}

TEST(VaultScan, RootFailuresAndUnreadableParts) {
  TempDir t;
  // A missing root and a root that is a file give different messages.
  EXPECT_EQ(call_err("vault_scan", Json{{"path", (t / "missing").string()}}), "目录不存在: " + (t / "missing").string());
  test::write_file(t / "file", "x");
  EXPECT_EQ(call_err("vault_scan", Json{{"path", (t / "file").string()}}), "不是目录: " + (t / "file").string());
  fs::create_directories(t / "empty");
  // An empty folder shows the full answer shape and key order, with every list empty.
  EXPECT_EQ(to_json_text(scan(t / "empty")),
            "{\"root\":\"" + (t / "empty").string() +
                "\",\"files\":[],\"skippedDirs\":[],\"otherFiles\":[],\"dirs\":[],\"marker\":null,\"warnings\":[],"
                "\"truncated\":false}");
  // Skipped when running as root, since root can read a directory with mode 0.
  if (::geteuid() != 0) {
    test::write_file(t / "locked/sub/a.md", "a");
    ::chmod((t / "locked/sub").c_str(), 0);
    Json s = scan(t / "locked");
    ASSERT_EQ(s["warnings"].size(), 1u);
    // An unreadable directory gives one warning, prefixed with its relative path, and the scan
    // still succeeds.
    EXPECT_EQ(s["warnings"][0].get<std::string>().rfind("目录不可读 sub: ", 0), 0u);
  }
}

TEST(VaultScan, TwentyThousandNotesAreReadAndOneMoreTruncates) {
  TempDir t;
  // Names are 100000 + i, so all have six digits and byte order matches numeric order.
  for (int i = 0; i < 20000; ++i) test::write_file(t / ("n/" + std::to_string(100000 + i) + ".md"), "x");
  Json full = scan(t.path());
  EXPECT_FALSE(full["truncated"].get<bool>());
  EXPECT_EQ(full["files"].size(), 20000u);
  // The 20001st note sorts after every note under "n", so it is the one left out.
  test::write_file(t / "z/last.md", "x");
  test::write_file(t / "z/other.txt", "x");
  fs::create_directories(t / "zz");
  Json over = scan(t.path());
  EXPECT_TRUE(over["truncated"].get<bool>());
  // Truncation keeps the first 20000 notes and sets the flag.
  EXPECT_EQ(over["files"].size(), 20000u);
  // Enclosing folders go on listing what is not a note.
  EXPECT_EQ(to_json_text(over["dirs"]), R"(["n","z","zz"])");
  EXPECT_EQ(over["otherFiles"], Json::array());
}

TEST(VaultProbe, MarkersFoldersAndCounts) {
  TempDir t;
  Json missing = probe(t / "missing");
  // A missing path shows the full answer shape: every flag false, counts zero and schemaVersion
  // null.
  EXPECT_EQ(to_json_text(missing),
            R"({"exists":false,"isDir":false,"isVault":false,"hasMarker":false,"hasObsidian":false,"hasPlumvaleDir":false,"mdCount":0,"dirCount":0,"schemaVersion":null})");
  test::write_file(t / "file.md", "x");
  EXPECT_EQ(to_json_text(probe(t / "file.md")),
            R"({"exists":true,"isDir":false,"isVault":false,"hasMarker":false,"hasObsidian":false,"hasPlumvaleDir":false,"mdCount":0,"dirCount":0,"schemaVersion":null})");

  fs::create_directories(t / "obs/.obsidian");
  Json obs = probe(t / "obs");
  // An ".obsidian" folder alone makes the path a vault, without a marker.
  EXPECT_TRUE(obs["isVault"].get<bool>());
  EXPECT_FALSE(obs["hasMarker"].get<bool>());
  fs::create_directories(t / "pv/.plumvale");
  Json pv = probe(t / "pv");
  // A ".plumvale" folder alone does not make it a vault.
  EXPECT_FALSE(pv["isVault"].get<bool>());
  EXPECT_TRUE(pv["hasPlumvaleDir"].get<bool>());

  fs::create_directories(t / "v/角色");
  fs::create_directories(t / "v/node_modules");
  fs::create_directories(t / "v/.git");
  test::write_file(t / "v/a.md", "a");
  test::write_file(t / "v/B.MD", "b");
  test::write_file(t / "v/c.txt", "c");
  // A symlink to a note is counted as a note by the checks below.
  fs::create_symlink(t / "v/a.md", t / "v/link.md");
  struct Case {
    const char* marker;
    // Expected schemaVersion for each marker text. Surrounding spaces are allowed and 4294967297
    // reads as 1. A negative, fractional, exponent or string value gives null, and so do bytes
    // before the object, text that is not JSON, a top-level array and trailing text.
    Json expected;
  } cases[] = {{"{\"schemaVersion\":1}", 1},        {" {\"schemaVersion\":4294967297} ", 1},
               {"{\"schemaVersion\":-1}", nullptr},  {"{\"schemaVersion\":1.0}", nullptr},
               {"{\"schemaVersion\":\"1\"}", nullptr}, {"{\"schemaVersion\":1e0}", nullptr},
               {"\xEF\xBB\xBF{\"schemaVersion\":1}", nullptr}, {"not json", nullptr},
               {"[1]", nullptr},                      {"{\"schemaVersion\":1} x", nullptr}};
  for (const auto& c : cases) {
    test::write_file(t / "v/plumvale.json", c.marker);
    Json p = probe(t / "v");
    EXPECT_EQ(p["schemaVersion"], c.expected) << c.marker;
    // The marker file makes the folder a vault even when its schemaVersion is unusable.
    EXPECT_TRUE(p["isVault"].get<bool>());
    EXPECT_EQ(p["mdCount"], 3);  // a.md, B.MD and the link
    // Only the one ordinary folder is counted; ".git" and "node_modules" are not.
    EXPECT_EQ(p["dirCount"], 1);
  }
}

}  // namespace
}  // namespace pv

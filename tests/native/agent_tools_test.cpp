// The agent's native tools against real folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "agent/tools/text.hpp"
#include "agent/tools/tools.hpp"
#include "agent/tools/walk.hpp"
#include "support/temp_dir.hpp"

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Runs one tool by name with its arguments and workspace text; the result carries isError,
// content, data and durationMs.
Json tool(const std::string& name, const Json& args, const std::string& ws) { return tools::run_tool(name, args, ws); }

// Asserts the result is an error with null data and returns its message; a failure prints the
// whole result.
std::string error_of(const Json& r) {
  EXPECT_TRUE(r["isError"].get<bool>()) << r.dump();
  EXPECT_TRUE(r["data"].is_null());
  return r["content"].get<std::string>();
}

// Asserts the result succeeded and returns its text.
std::string content_of(const Json& r) {
  EXPECT_FALSE(r["isError"].get<bool>()) << r.dump();
  return r["content"].get<std::string>();
}

// ---- shared rules ---------------------------------------------------------

TEST(AgentToolsRules, ArgIntReadsIntegersAndIntegerTextsOnly) {
  // Integers and strings holding one are accepted, with surrounding spaces and a leading plus
  // allowed. Floats (even 4.0), exponents, booleans, empty text and a lone sign are rejected, as
  // is 9223372036854775808 (INT64_MAX + 1); "-9223372036854775808" is exactly INT64_MIN and is
  // kept.
  struct Case {
    const char* json;
    std::optional<std::int64_t> want;
  } cases[] = {{"42", 42},      {"\"42\"", 42},  {"\" 42 \"", 42},   {"\"+42\"", 42},        {"-7", -7},
               {"\"-7\"", -7},  {"4.0", {}},     {"1e3", {}},        {"9223372036854775808", {}}, {"\"4.5\"", {}},
               {"\"+\"", {}},   {"\"\"", {}},    {"true", {}},       {"\"9223372036854775808\"", {}},
               {"\"-9223372036854775808\"", INT64_MIN}};
  for (const auto& c : cases) {
    Json args = Json::object();
    args["n"] = Json::parse(c.json);
    EXPECT_EQ(tools::arg_int(args, "n"), c.want) << c.json;
  }
  // A null argument object gives nullopt instead of throwing.
  EXPECT_EQ(tools::arg_int(Json(nullptr), "n"), std::nullopt);
}

// An empty string is a valid value, while a number, a null and an absent key all give the same
// missing-argument message naming the key.
TEST(AgentToolsRules, ArgStrAcceptsOnlyStrings) {
  Json args = {{"e", ""}, {"n", 5}, {"z", nullptr}};
  EXPECT_EQ(tools::arg_str(args, "e").value(), "");
  for (const char* k : {"n", "z", "missing"})
    EXPECT_EQ(tools::arg_str(args, k).error(), std::string("缺少参数 `") + k + "`");
}

// Exactly 30000 characters pass unchanged. 30001 copies of a 3-byte character keep 30000
// characters, i.e. 90000 bytes, followed by a notice giving the original and kept counts.
TEST(AgentToolsRules, TruncateCountsCharactersAndDecodeIsLossy) {
  std::string exact(30000, 'a');
  EXPECT_EQ(tools::truncate_chars(exact, 30000), exact);
  std::string cjk;
  for (int i = 0; i < 30001; ++i) cjk += "中";
  std::string cut = tools::truncate_chars(cjk, 30000);
  EXPECT_EQ(cut, cjk.substr(0, 90000) + "\n\n… 输出已截断（原文 30001 字符，仅保留前 30000）");
  // Every leading byte-order mark is stripped (two here), and an invalid byte such as 0xFF becomes
  // U+FFFD (EF BF BD).
  EXPECT_EQ(tools::decode_text_lossy("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), "a");
  EXPECT_EQ(tools::decode_text_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  // A truncated 3-byte sequence is one replacement, then the next character.
  EXPECT_EQ(tools::utf8_lossy("\xE4\xB8" "x"), "\xEF\xBF\xBD" "x");
  // Lines break at \n, with \r\n as one break and a lone \r not a break; a trailing newline adds
  // no empty line, "\n" is one empty line and "" has none.
  EXPECT_EQ(tools::split_lines("a\r\nb").size(), 2u);
  EXPECT_EQ(tools::split_lines("a\rb").size(), 1u);
  EXPECT_EQ(tools::split_lines("\n").size(), 1u);
  EXPECT_EQ(tools::split_lines("").size(), 0u);
  EXPECT_EQ(tools::split_lines("a\nb\n").size(), 2u);
}

// The unit is chosen from the raw size before rounding: 1048575 is one byte under 1 MB, so it
// stays in KB and prints 1024.0. 1280/1024 = 1.25 prints 1.2 while 1792/1024 = 1.75 prints 1.8;
// 2^40 bytes still prints in GB, the largest unit used.
TEST(AgentToolsRules, SizeText) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"}, {1023, "1023 B"}, {1280, "1.2 KB"}, {1536, "1.5 KB"}, {1792, "1.8 KB"},
               {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {4194305, "4.0 MB"}, {1ull << 40, "1024.0 GB"}};
  for (const auto& c : cases) EXPECT_EQ(tools::size_text(c.bytes), c.text) << c.bytes;
}

// link-out points to a file outside the workspace and link-in to a file inside it.
TEST(AgentToolsRules, ResolveKeepsPathsInsideTheWorkspace) {
  TempDir t;
  fs::create_directories(t / "ws/sub");
  fs::create_directories(t / "ws2");
  test::write_file(t / "ws/sub/file.txt", "x");
  test::write_file(t / "x", "outside");
  fs::create_symlink(t / "x", t / "ws/link-out");
  fs::create_symlink(t / "ws/sub/file.txt", t / "ws/link-in");
  // The root used below is the resolved form of the workspace folder.
  const fs::path root = tools::require_workspace((t / "ws").string()).value();
  // Empty text, dot forms and paths that normalize back to the root all resolve to the root
  // itself.
  for (const char* same : {"", ".", "./", "sub/.."}) EXPECT_EQ(tools::resolve_in_workspace(root, same).value(), root) << same;
  // Backslashes are taken as separators.
  EXPECT_EQ(tools::resolve_in_workspace(root, "sub\\file.txt").value(), root / "sub/file.txt");
  // Symlinks are followed, so a link inside the workspace resolves to its target's path.
  EXPECT_EQ(tools::resolve_in_workspace(root, "link-in").value(), root / "sub/file.txt");
  // Rejected: parent escapes, a symlink leading out, an absolute outside path, and the sibling
  // ws2, whose name shares the textual prefix "ws", so containment cannot be a plain string-prefix
  // test.
  for (std::string out : {std::string("../x"), std::string("link-out"), (t / "x").string(), std::string("../ws2"),
                          std::string("sub/../../x")})
    EXPECT_EQ(tools::resolve_in_workspace(root, out).error(), tools::kOutsideWorkspace) << out;
  // A missing target reports the path as given plus the OS error text.
  EXPECT_EQ(tools::resolve_in_workspace(root, "sub/none.txt").error(),
            "无法访问 `sub/none.txt`：No such file or directory");
  // The root itself maps to an empty relative path, and paths below it use '/'.
  EXPECT_EQ(tools::workspace_rel_path(root, root), "");
  EXPECT_EQ(tools::workspace_rel_path(root, root / "sub/file.txt"), "sub/file.txt");
}

// Checks run in a fixed order: a blank workspace fails before the tool name is even looked up.
TEST(AgentToolsRunner, WorkspaceChecksNamesAndDuration) {
  TempDir t;
  // Errors still carry an integer duration.
  Json r = tool("read_file", {{"path", "a"}}, "  ");
  EXPECT_EQ(error_of(r), tools::kNoWorkspace);
  EXPECT_TRUE(r["durationMs"].is_number_integer());
  // Even an unknown tool name gets the no-workspace error when the workspace text is only spaces.
  EXPECT_EQ(error_of(tool("nope", Json::object(), " ")), tools::kNoWorkspace);
  // Tool names are case-sensitive.
  EXPECT_EQ(error_of(tool("Read_File", Json::object(), t.str())), "未知工具：`Read_File`");
  EXPECT_EQ(error_of(tool("read_file", Json::object(), (t / "gone").string())),
            "工作区不可用：No such file or directory");
  // A null argument object is read as having no keys.
  EXPECT_EQ(error_of(tool("read_file", nullptr, t.str())), "缺少参数 `path`");
  Json todo = tool("todo_write", nullptr, " ");
  EXPECT_EQ(content_of(todo), "任务清单已更新（0 项）");
  EXPECT_EQ(todo["data"], Json({{"todos", Json::array()}}));
  Json three = tool("todo_write", {{"todos", {{{"content", "a"}, {"status", "done"}}, 1, "x"}}}, "");
  EXPECT_EQ(content_of(three), "任务清单已更新（3 项）");
  EXPECT_EQ(three["data"]["todos"].size(), 3u);
  EXPECT_EQ(content_of(tool("todo_write", {{"todos", "text"}}, "")), "任务清单已更新（0 项）");
}

// ---- ignore rules and the walk ---------------------------------------------

TEST(AgentToolsWalk, IgnoredFoldersAreSkippedButTheWorkspacesAncestorsAreNot) {
  // Matching against ignored names is case-insensitive and applies only to entries below the
  // workspace, so ancestors such as build and .cache do not hide it. A plain file named dist is
  // skipped too while dist.txt is kept, and neither symlink is listed.
  TempDir t;
  // The workspace itself lies below folders named like ignored ones.
  const fs::path ws = t / "build/.cache/project";
  test::write_file(ws / "a.md", "a");
  test::write_file(ws / "NODE_MODULES/x.js", "x");
  test::write_file(ws / "src/.Git/config", "x");
  test::write_file(ws / "dist", "file named dist");
  test::write_file(ws / "dist.txt", "kept");
  test::write_file(ws / "src/b.md", "b");
  fs::create_symlink(ws / "a.md", ws / "link.md");
  fs::create_symlink(ws / "src", ws / "linkdir");
  // The arguments are the workspace root, the walk's start and the most files to return.
  auto files = tools::collect_files(ws, ws, 100);
  std::vector<std::string> rel;
  for (auto& f : files) rel.push_back(tools::workspace_rel_path(ws, f));
  std::sort(rel.begin(), rel.end());
  EXPECT_EQ(rel, (std::vector<std::string>{"a.md", "dist.txt", "src/b.md"}));
  // A walk started at an ignored folder inside the workspace finds nothing.
  EXPECT_TRUE(tools::collect_files(ws, ws / "NODE_MODULES", 100).empty());
  // A named pipe is not a file a tool may read: grep would wait on it for ever.
  ASSERT_EQ(::mkfifo((ws / "pipe.md").c_str(), 0600), 0);
  // The pipe adds nothing to the walk, and grep scans the same 3 files without blocking on it.
  EXPECT_EQ(tools::collect_files(ws, ws, 100).size(), 3u);
  Json r = tools::run_tool("grep", {{"pattern", "a"}}, ws.string());
  EXPECT_EQ(r["data"]["scanned"], 3);
  // A single file is its own result.
  EXPECT_EQ(tools::collect_files(ws, ws / "a.md", 100).size(), 1u);
}

// Thirty files are spread over d0, d1 and d2.
TEST(AgentToolsWalk, LimitAndUnreadableFolders) {
  TempDir t;
  for (int i = 0; i < 30; ++i) test::write_file(t / ("d" + std::to_string(i % 3)) / ("f" + std::to_string(i)), "x");
  fs::create_directories(t / "locked");
  // The locked folder is made unreadable below; its file is only found when running as root, which
  // reads it anyway.
  test::write_file(t / "locked/secret", "x");
  ::chmod((t / "locked").c_str(), 0);
  auto all = tools::collect_files(t.path(), t.path(), 1000);
  EXPECT_EQ(all.size(), geteuid() == 0 ? 31u : 30u);
  // A limit of 7 returns exactly the first 7 files of the unlimited walk in the same order, so the
  // walk order repeats and the limit keeps a prefix.
  auto some = tools::collect_files(t.path(), t.path(), 7);
  ASSERT_EQ(some.size(), 7u);
  EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin()));
}

// ---- read_file ----------------------------------------------------------------

TEST(AgentToolsReadFile, WindowsTrailersAndRefusals) {
  // big.txt holds 1000 numbered lines, and the small files cover the empty, BOM-only, newline-only
  // and lone-\r cases.
  TempDir t;
  std::string thousand;
  for (int i = 1; i <= 1000; ++i) thousand += "line" + std::to_string(i) + "\n";
  test::write_file(t / "big.txt", thousand);
  test::write_file(t / "empty.txt", "");
  test::write_file(t / "boms.txt", "\xEF\xBB\xBF\xEF\xBB\xBF");
  test::write_file(t / "nl.txt", "\n");
  test::write_file(t / "cr.txt", "a\rb");
  const std::string ws = t.str();

  // The default window is 600 lines; each line number is right-aligned in 5 columns before "| ",
  // and the trailer gives the total and shown range plus a hint to continue with offset.
  Json r = tool("read_file", {{"path", "big.txt"}}, ws);
  std::string c = content_of(r);
  EXPECT_EQ(c.substr(0, 13), "    1| line1\n");
  EXPECT_NE(c.find("  600| line600\n\n（共 1000 行，已显示 1-600；用 offset 参数继续读取）"), std::string::npos);
  EXPECT_EQ(r["data"], Json::parse(R"({"from":1,"path":"big.txt","to":600,"totalLines":1000})"));
  // Offset is the number of lines skipped, so 600 shows 601-1000, and the continue hint disappears
  // once the end is reached.
  r = tool("read_file", {{"path", "big.txt"}, {"offset", 600}}, ws);
  EXPECT_NE(content_of(r).find("\n（共 1000 行，已显示 601-1000）"), std::string::npos);
  // An offset past the end is clamped so that the last line is still shown.
  r = tool("read_file", {{"path", "big.txt"}, {"offset", 5000}}, ws);
  EXPECT_EQ(content_of(r), " 1000| line1000\n\n（共 1000 行，已显示 1000-1000）");
  for (Json lim : {Json(0), Json(-3)}) {
    r = tool("read_file", {{"path", "big.txt"}, {"limit", lim}, {"offset", -5}}, ws);
    EXPECT_EQ(r["data"]["to"], 1);
  }
  // An integer string is accepted as the limit.
  EXPECT_EQ(tool("read_file", {{"path", "big.txt"}, {"limit", "50"}}, ws)["data"]["to"], 50);
  // A fractional limit is not an integer, so the default 600 applies.
  EXPECT_EQ(tool("read_file", {{"path", "big.txt"}, {"limit", 12.5}}, ws)["data"]["to"], 600);
  // A limit larger than the file stops at its 1000 lines.
  EXPECT_EQ(tool("read_file", {{"path", "big.txt"}, {"limit", 2500}}, ws)["data"]["to"], 1000);

  // A file holding only byte-order marks is reported the same as an empty one, with 0 lines.
  for (const char* e : {"empty.txt", "boms.txt"}) {
    r = tool("read_file", {{"path", e}}, ws);
    EXPECT_EQ(content_of(r), std::string(e) + " 是空文件");
    EXPECT_EQ(r["data"], Json({{"path", e}, {"shownLines", 0}, {"totalLines", 0}}));
  }
  // "\n" is one empty line, and a lone \r stays inside its line.
  EXPECT_EQ(content_of(tool("read_file", {{"path", "nl.txt"}}, ws)), "    1| \n");
  EXPECT_EQ(content_of(tool("read_file", {{"path", "cr.txt"}}, ws)), "    1| a\rb\n");
  EXPECT_EQ(error_of(tool("read_file", {{"path", "."}}, ws)), "这是一个目录，请改用 list_dir");
}

TEST(AgentToolsReadFile, SizeLimitAndBinarySniff) {
  TempDir t;
  test::write_file(t / "max.txt", std::string(4194304, 'a'));
  test::write_file(t / "over.txt", std::string(4194305, 'a'));
  // A NUL at index 7999 falls within the sniffed prefix and marks the file binary, while one at
  // index 8000 lies just beyond it, so that file reads as text.
  std::string nul7999(9000, 'a'), nul8000(9000, 'a');
  nul7999[7999] = '\0';
  nul8000[8000] = '\0';
  test::write_file(t / "b1", nul7999);
  test::write_file(t / "b2", nul8000);
  EXPECT_FALSE(tool("read_file", {{"path", "max.txt"}}, t.str())["isError"].get<bool>());
  EXPECT_EQ(error_of(tool("read_file", {{"path", "over.txt"}}, t.str())),
            "文件过大（4.0 MB），超过 4 MB 上限；请用 grep 定位后再读片段");
  EXPECT_EQ(error_of(tool("read_file", {{"path", "b1"}}, t.str())), "这是二进制文件，无法按文本读取");
  EXPECT_FALSE(tool("read_file", {{"path", "b2"}}, t.str())["isError"].get<bool>());
}

// 2000 lines of 100 characters plus line prefixes exceed the output character cap, so the text is
// truncated after the read window is laid out.
TEST(AgentToolsReadFile, LongOutputEndsWithOneNotice) {
  TempDir t;
  std::string text;
  for (int i = 0; i < 2000; ++i) text += std::string(100, 'x') + "\n";
  test::write_file(t / "wide.txt", text);
  std::string c = content_of(tool("read_file", {{"path", "wide.txt"}, {"limit", 2000}}, t.str()));
  // find and rfind agree and the next check shows the notice is present, so it appears exactly
  // once.
  EXPECT_EQ(c.find("输出已截断"), c.rfind("输出已截断"));
  EXPECT_NE(c.find("（原文 "), std::string::npos);
}

// ---- list_dir and workspace_info ------------------------------------------------

TEST(AgentToolsListDir, OrderSizesDepthAndIgnores) {
  // The tree mixes case-differing names, a nested folder chain, ignored node_modules and dist, and
  // a symlink to a folder.
  TempDir t;
  fs::create_directories(t / "b/c/d");
  test::write_file(t / "A.txt", std::string(1280, 'x'));
  test::write_file(t / "a.txt", "");
  test::write_file(t / "b/c/d/deep.txt", "x");
  test::write_file(t / "node_modules/x.js", "x");
  test::write_file(t / "dist", "x");
  fs::create_symlink(t / "b", t / "zlink");
  // Folders come first with a trailing '/', then files in byte order (A.txt before a.txt). The
  // default depth shows one nested level, c/ indented two spaces but not d. The header starts with
  // the relative path, empty for the root, so it begins with a space.
  Json r = tool("list_dir", Json::object(), t.str());
  // The symlink is not followed: it is listed as a file whose size is that of the link itself, the
  // length of its target path text.
  const std::string link_size = tools::size_text(fs::read_symlink(t / "zlink").string().size());
  EXPECT_EQ(content_of(r), " 下的内容：\nb/\n  c/\nA.txt  (1.2 KB)\na.txt  (0 B)\nzlink  (" + link_size + ")");
  EXPECT_EQ(r["data"], Json::parse(R"({"entries":5,"path":""})"));
  // Deeper levels add two spaces each, so at depth 9 deep.txt sits six spaces in.
  r = tool("list_dir", {{"depth", 9}}, t.str());
  EXPECT_NE(content_of(r).find("      deep.txt"), std::string::npos);
  // Depth 0 lists only the top level.
  EXPECT_EQ(content_of(tool("list_dir", {{"depth", 0}}, t.str())), " 下的内容：\nb/\nA.txt  (1.2 KB)\na.txt  (0 B)\nzlink  (" + link_size + ")");
  // A file given as path is refused.
  EXPECT_EQ(error_of(tool("list_dir", {{"path", "A.txt"}}, t.str())), "目标不是目录");
  fs::create_directories(t / "empty");
  EXPECT_EQ(content_of(tool("list_dir", {{"path", "empty"}}, t.str())), "empty 下的内容：\n（空目录）");
}

// 2000 files in 10 folders exceed the cap: both the reported entry count and the newline count
// stop at 501.
TEST(AgentToolsListDir, CapsAtFiveHundredAndOneLines) {
  TempDir t;
  for (int i = 0; i < 2000; ++i) test::write_file(t / ("d" + std::to_string(i % 10)) / ("f" + std::to_string(i)), "");
  Json r = tool("list_dir", Json::object(), t.str());
  EXPECT_EQ(r["data"]["entries"], 501);
  const std::string c = content_of(r);
  EXPECT_EQ(std::count(c.begin(), c.end(), '\n'), 501);
}

// The walk runs from the workspace, so its ancestor named target is not ignored.
TEST(AgentToolsWorkspaceInfo, CountsFilesAndListsTopEntries) {
  TempDir t;
  const fs::path ws = t / "target/ws";  // an ancestor named like an ignored folder
  test::write_file(ws / "a.txt", "12345");
  test::write_file(ws / "sub/b.txt", "123");
  test::write_file(ws / ".git/HEAD", "ref");
  // Surrounding whitespace and the newline are trimmed from the workspace text before it is
  // resolved.
  auto info = tools::workspace_info("  " + ws.string() + "\n").value();
  // root is the resolved path and name its last component.
  EXPECT_EQ(info["root"], fs::canonical(ws).string());
  EXPECT_EQ(info["name"], "ws");
  // .git is ignored, leaving 2 files whose sizes add to 5 + 3 = 8 bytes; entries lists the top
  // level with '/' on folders.
  EXPECT_EQ(info["fileCount"], 2);
  EXPECT_EQ(info["totalBytes"], 8);
  std::vector<std::string> entries = info["entries"];
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"a.txt", "sub/"}));
  EXPECT_EQ(tools::workspace_info(" ").error(), tools::kNoWorkspace);
  // With over 5000 files the count stops at 5000.
  for (int i = 0; i < 5010; ++i) test::write_file(ws / "many" / std::to_string(i), "");
  EXPECT_EQ(tools::workspace_info(ws.string()).value()["fileCount"], 5000);
}

// ---- glob and grep ------------------------------------------------------------------

TEST(AgentToolsSearch, GlobPatterns) {
  // Six files give a mix of top-level, nested and case-differing names.
  TempDir t;
  for (const char* f : {"docs/a.md", "b.md", "abc", "a/c", "x/y/z.md", "B.md"}) test::write_file(t / f, "x");
  auto files = [&](Json args) {
    Json r = tool("glob", args, t.str());
    EXPECT_FALSE(r["isError"].get<bool>()) << r.dump();
    return r["data"].value("files", Json::array());
  };
  // '*' does not cross '/', so only top-level names match, and results are in byte order (B.md
  // before b.md).
  EXPECT_EQ(files({{"pattern", "*.md"}}), Json({"B.md", "b.md"}));
  EXPECT_EQ(files({{"pattern", "**/*.md"}}), Json({"B.md", "b.md", "docs/a.md", "x/y/z.md"}));
  // path limits the walk to docs, but patterns are still matched against the workspace-relative
  // path "docs/a.md", which "*.md" cannot match.
  EXPECT_EQ(files({{"pattern", "*.md"}, {"path", "docs"}}), Json::array());
  EXPECT_EQ(files({{"pattern", "docs/**"}, {"path", "docs"}}), Json({"docs/a.md"}));
  // Backslashes in a pattern are read as '/'.
  EXPECT_EQ(files({{"pattern", "x\\**\\*.md"}}), Json({"x/y/z.md"}));
  EXPECT_EQ(files({{"pattern", "a?c"}}), Json({"abc"}));
  // Matching is case-sensitive.
  EXPECT_EQ(files({{"pattern", "*.MD"}}), Json::array());
  // With no match the text reports how many files were scanned, and data holds only the match
  // count.
  Json none = tool("glob", {{"pattern", "*.zz"}}, t.str());
  EXPECT_EQ(content_of(none), "没有匹配 `*.zz` 的文件（已扫描 6 个文件）");
  EXPECT_EQ(none["data"], Json({{"matches", 0}}));
  EXPECT_EQ(tools::glob_to_regex("**/*.md"), "^(?:.*/)?[^/]*\\.md$");
  // Brackets, braces and '|' are escaped as literals, so character classes and alternation are not
  // supported.
  EXPECT_EQ(tools::glob_to_regex("[a]{b}|"), "^\\[a\\]\\{b\\}\\|$");
}

// The 1000 names f1000 to f1999 sort in numeric order because they have equal length.
TEST(AgentToolsSearch, GlobReturnsTheSmallestThreeHundred) {
  TempDir t;
  for (int i = 0; i < 1000; ++i) test::write_file(t / ("f" + std::to_string(1000 + i)), "");
  Json r = tool("glob", {{"pattern", "f*"}}, t.str());
  // Only 300 are returned, the smallest in sort order, so sorting happens before the cut.
  EXPECT_EQ(r["data"]["matches"], 300);
  EXPECT_EQ(r["data"]["files"][0], "f1000");
  EXPECT_EQ(r["data"]["files"][299], "f1299");
  EXPECT_EQ(content_of(r).substr(0, std::string("匹配 300 个文件：\n").size()), "匹配 300 个文件：\n");
}

TEST(AgentToolsSearch, GrepCasesLimitsAndErrors) {
  TempDir t;
  test::write_file(t / "a.md", "Hello\n\n\n\n\n\n  foo  \n" + std::string(396, 'h') + "hello\n" + std::string(395, 'h') + "hello\n");
  test::write_file(t / "sub/b.md", "hello there\n");
  std::string bin(100, 'a');
  bin[5] = '\0';
  test::write_file(t / "bin.md", bin + "hello");
  const std::string ws = t.str();
  auto hits = [&](Json args) { return tool("grep", args, ws); };

  // Matching is case-insensitive by default; the 401-character line is not counted, and the binary
  // file is not counted as scanned.
  Json r = hits({{"pattern", "hello"}});
  EXPECT_EQ(r["data"]["matches"], 3);  // Hello, the 400-byte line, sub/b.md
  EXPECT_EQ(r["data"]["scanned"], 2);
  // case_sensitive accepts true or the string "TRUE", leaving only the two lowercase hits.
  EXPECT_EQ(hits({{"pattern", "hello"}, {"case_sensitive", "TRUE"}})["data"]["matches"], 2);
  EXPECT_EQ(hits({{"pattern", "hello"}, {"case_sensitive", true}})["data"]["matches"], 2);
  // A hit prints as path:line: text with trailing whitespace removed and leading whitespace kept.
  EXPECT_EQ(content_of(hits({{"pattern", "foo"}})), "1 处匹配：\na.md:7:   foo");
  // max_results of 0 is raised to 1, and an empty pattern matches the first line.
  EXPECT_EQ(hits({{"pattern", ""}, {"max_results", 0}})["data"]["matches"], 1);
  EXPECT_EQ(hits({{"pattern", "hello"}, {"include", "*.md"}})["data"]["scanned"], 1);
  EXPECT_EQ(hits({{"pattern", "hello"}, {"include", "**/*.md"}})["data"]["scanned"], 2);
  // An empty include matches no file, so nothing is scanned.
  Json none = hits({{"pattern", "hello"}, {"include", ""}});
  EXPECT_EQ(content_of(none), "没有匹配 `hello` 的内容（已扫描 0 个文件）");
  EXPECT_EQ(none["data"], Json::parse(R"({"matches":0,"scanned":0})"));
  EXPECT_EQ(hits({{"pattern", "hello"}, {"path", "sub/b.md"}})["data"]["matches"], 1);
  // An invalid pattern gives the prefix followed by the regex library's own message.
  std::string bad = error_of(hits({{"pattern", "(abc"}}));
  EXPECT_EQ(bad.rfind("正则无效：", 0), 0u) << bad;
  EXPECT_GT(bad.size(), std::string("正则无效：").size());
  // Lookbehind is rejected as invalid.
  EXPECT_EQ(error_of(hits({{"pattern", "(?<=a)b"}})).rfind("正则无效：", 0), 0u);
  // With 500 files holding one hit each, max_results of 1000 stops at 400, and the default stops
  // at 80.
  for (int i = 0; i < 500; ++i) test::write_file(t / "many" / std::to_string(i), "needle\n");
  EXPECT_EQ(hits({{"pattern", "needle"}, {"max_results", 1000}})["data"]["matches"], 400);
  EXPECT_EQ(hits({{"pattern", "needle"}})["data"]["matches"], 80);
}

// ---- write_file and edit_file ---------------------------------------------------------

TEST(AgentToolsWrite, CreatesOverwritesAndReports) {
  // Each write below checks both the message and the data fields.
  TempDir t;
  const std::string ws = t.str();
  // Missing parent folders are created; 13 bytes without a trailing newline still count 3 lines.
  Json r = tool("write_file", {{"path", "notes/a.md"}, {"content", "one\ntwo\nthree"}}, ws);
  EXPECT_EQ(content_of(r), "已创建 `notes/a.md`（13 B，3 行）");
  EXPECT_EQ(r["data"], Json::parse(R"({"bytes":13,"created":true,"lines":3,"path":"notes/a.md"})"));
  // Writing an existing file reports an overwrite, with its size formatted by size_text.
  r = tool("write_file", {{"path", "notes/a.md"}, {"content", std::string(1536, 'x')}}, ws);
  EXPECT_EQ(content_of(r), "已覆盖 `notes/a.md`（1.5 KB，1 行）");
  // Empty content counts 0 lines.
  EXPECT_EQ(content_of(tool("write_file", {{"path", "e.txt"}, {"content", ""}}, ws)), "已创建 `e.txt`（0 B，0 行）");
  EXPECT_EQ(error_of(tool("write_file", {{"path", "x"}}, ws)), "缺少参数 `content`");
}

TEST(AgentToolsWrite, RefusedPathsCreateNothing) {
  TempDir t;
  fs::create_directories(t / "ws");
  fs::create_directories(t / "out");
  fs::create_symlink(t / "out", t / "ws/escape");
  // Empty text and "." resolve to the workspace root itself and are refused like the escapes, and
  // the paths through the escape symlink are refused as well.
  const std::string ws = (t / "ws").string();
  for (const char* p : {"", ".", "../x/new.txt", "escape/sub/new.txt", "escape/new.txt"})
    EXPECT_EQ(error_of(tool("write_file", {{"path", p}, {"content", "x"}}, ws)), tools::kOutsideWorkspace) << p;
  // Nothing is created outside, not even parent folders, so the check comes before any folder is
  // made.
  EXPECT_FALSE(fs::exists(t / "x"));
  EXPECT_FALSE(fs::exists(t / "out/sub"));
  EXPECT_TRUE(fs::is_empty(t / "out"));
}

TEST(AgentToolsWrite, FailedWritesLeaveNoTemporaryFileAndModesAreKept) {
  TempDir t;
  fs::create_directories(t / "folder");
  // Writing over a folder fails at the step whose message has this prefix.
  std::string msg = error_of(tool("write_file", {{"path", "folder"}, {"content", "x"}}, t.str()));
  EXPECT_EQ(msg.rfind("落盘失败：", 0), 0u) << msg;
  // Editing must carry the file's mode bits over to its replacement.
  test::write_file(t / "run.sh", "echo hi\n");
  ::chmod((t / "run.sh").c_str(), 0751);
  content_of(tool("edit_file", {{"path", "run.sh"}, {"old_string", "hi"}, {"new_string", "ho"}}, t.str()));
  struct stat st;
  ASSERT_EQ(::stat((t / "run.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  // A folder that cannot be written to: the write fails before any rename.
  if (geteuid() != 0) {
    // Root ignores folder permissions, so this case runs only for other users.
    fs::create_directories(t / "ro");
    test::write_file(t / "ro/f.txt", "old");
    ::chmod((t / "ro").c_str(), 0555);
    // The old file keeps its content because the failure happens before anything replaces it.
    msg = error_of(tool("write_file", {{"path", "ro/f.txt"}, {"content", "new"}}, t.str()));
    EXPECT_EQ(msg, "写入失败：Permission denied");
    EXPECT_EQ(test::read_file(t / "ro/f.txt"), "old");
  }
  {
    // A write cut short by the file-size limit (EFBIG) keeps the old file.
    test::write_file(t / "big.txt", "old");
    // The saved limit and handler are restored right after the call, before any assertion, so a
    // failed check cannot leave them in place for later tests.
    struct rlimit old_limit;
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    // Ignoring SIGXFSZ makes an oversized write fail with EFBIG instead of ending the test
    // process.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    Json big = tool("write_file", {{"path", "big.txt"}, {"content", std::string(5000, 'x')}}, t.str());
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(error_of(big), "写入失败：File too large");
    EXPECT_EQ(test::read_file(t / "big.txt"), "old");
  }
  // No leftover name containing ".tmp-" may remain anywhere after the failed and successful
  // writes.
  for (auto& e : fs::recursive_directory_iterator(t.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// The file starts with a byte-order mark and has three lines containing x.
TEST(AgentToolsEdit, ReplacementsCountsAndDeltas) {
  TempDir t;
  const std::string ws = t.str();
  test::write_file(t / "f.txt", "\xEF\xBB\xBFx 1\nx 2\nx 3\n");
  // Three occurrences without replace_all are refused with the count, and the file is left byte
  // for byte as it was.
  std::string msg = error_of(tool("edit_file", {{"path", "f.txt"}, {"old_string", "x"}, {"new_string", "y"}}, ws));
  EXPECT_EQ(msg, "该片段在 `f.txt` 里出现了 3 次；请补充上下文使其唯一，或设置 replace_all=true");
  EXPECT_EQ(test::read_file(t / "f.txt"), "\xEF\xBB\xBFx 1\nx 2\nx 3\n");
  // Only true or a string such as "TRUE" turns on replace_all; 1 and "yes" give errors.
  for (Json no : {Json(1), Json("yes")})
    EXPECT_TRUE(tool("edit_file", {{"path", "f.txt"}, {"old_string", "x"}, {"new_string", "y"}, {"replace_all", no}}, ws)["isError"].get<bool>());
  // lineDelta is 1 although three newlines were added, so it reflects the line difference between
  // new_string and old_string, not the total change.
  Json r = tool("edit_file", {{"path", "f.txt"}, {"old_string", "x"}, {"new_string", "a\nb"}, {"replace_all", "TRUE"}}, ws);
  EXPECT_EQ(content_of(r), "已修改 `f.txt`（替换 3 处，行数 +1）");
  EXPECT_EQ(r["data"], Json::parse(R"({"lineDelta":1,"newString":"a\nb","oldString":"x","path":"f.txt","replacements":3})"));
  // The rewritten file no longer starts with the byte-order mark.
  EXPECT_EQ(test::read_file(t / "f.txt"), "a\nb 1\na\nb 2\na\nb 3\n");
  EXPECT_EQ(content_of(tool("edit_file", {{"path", "f.txt"}, {"old_string", "b 1"}, {"new_string", "c"}}, ws)),
            "已修改 `f.txt`（替换 1 处，行数 +0）");
  // An empty old_string is refused.
  EXPECT_EQ(error_of(tool("edit_file", {{"path", "f.txt"}, {"old_string", ""}, {"new_string", "c"}}, ws)),
            "`old_string` 不能为空；新建文件请用 write_file");
  // Line endings are not normalized, so "a\nb" does not match "a\r\nb".
  test::write_file(t / "crlf.txt", "a\r\nb\r\n");
  EXPECT_EQ(error_of(tool("edit_file", {{"path", "crlf.txt"}, {"old_string", "a\nb"}, {"new_string", "c"}}, ws)),
            "在 `crlf.txt` 里没有找到该片段。请先用 read_file 确认原文（注意缩进与空白必须完全一致）");
  EXPECT_EQ(error_of(tool("edit_file", {{"path", "f.txt"}, {"old_string", "a"}}, ws)), "缺少参数 `new_string`");
}

// ---- run_shell ----------------------------------------------------------------------------

TEST(AgentToolsShell, OutputLayoutExitCodesAndWorkingDirectory) {
  // The command output keeps a fixed layout that the expectations below match exactly.
  TempDir t;
  fs::create_directories(t / "sub/dir");
  const std::string ws = t.str();
  // The layout is the command, the working folder (empty at the root), the exit code, a blank
  // line, stdout, then a [stderr] section; when both streams are empty a placeholder appears
  // instead.
  Json r = tool("run_shell", {{"command", "true"}}, ws);
  EXPECT_EQ(content_of(r), "$ true\n工作目录：\n退出码：0\n\n（没有输出）");
  EXPECT_EQ(r["data"], Json::parse(R"({"command":"true","exitCode":0})"));
  EXPECT_EQ(content_of(tool("run_shell", {{"command", "echo oops >&2"}}, ws)),
            "$ echo oops >&2\n工作目录：\n退出码：0\n\n[stderr]\noops");
  // Trailing whitespace of stdout is removed while leading spaces stay.
  EXPECT_EQ(content_of(tool("run_shell", {{"command", "printf '  out  \\n'; echo err >&2; exit 1"}}, ws)),
            "$ printf '  out  \\n'; echo err >&2; exit 1\n工作目录：\n退出码：1\n\n  out\n\n[stderr]\nerr");
  EXPECT_EQ(content_of(tool("run_shell", {{"command", "printf '   \\n'"}}, ws)).substr(0, 0), "");
  // Whitespace-only output counts as no output.
  EXPECT_NE(content_of(tool("run_shell", {{"command", "printf '   \\n'"}}, ws)).find("（没有输出）"), std::string::npos);
  // A backslash cwd is shown with '/', and pwd shows that the command really ran in the resolved
  // folder.
  r = tool("run_shell", {{"command", "pwd"}, {"cwd", "sub\\dir"}}, ws);
  EXPECT_NE(content_of(r).find("工作目录：sub/dir\n"), std::string::npos);
  EXPECT_NE(content_of(r).find(fs::canonical(t / "sub/dir").string()), std::string::npos);
  // Invalid UTF-8 in the output becomes U+FFFD.
  EXPECT_NE(content_of(tool("run_shell", {{"command", "printf 'a\\377b'"}}, ws)).find("a\xEF\xBF\xBD" "b"), std::string::npos);
  // A shell ended by signal 9 reports exit code 137 (128 + 9).
  EXPECT_EQ(tool("run_shell", {{"command", "kill -9 $$"}}, ws)["data"]["exitCode"], 137);
  EXPECT_EQ(error_of(tool("run_shell", {{"command", "  "}}, ws)), "`command` 不能为空");
  EXPECT_EQ(error_of(tool("run_shell", {{"command", "true"}, {"cwd", "../"}}, ws)), tools::kOutsideWorkspace);
  test::write_file(t / "file", "");
  // A cwd naming a file fails when the command is started, with the OS error text.
  EXPECT_EQ(error_of(tool("run_shell", {{"command", "true"}, {"cwd", "file"}}, ws)), "无法启动命令：Not a directory");
  // Input is the null device: a reader sees its end at once.
  EXPECT_NE(content_of(tool("run_shell", {{"command", "cat; echo done"}}, ws)).find("done"), std::string::npos);
}

TEST(AgentToolsShell, TimeLimitEndsTheWholeProcessGroup) {
  TempDir t;
  const fs::path pidfile = t / "child.pid";
  // The interpreter starts a child that would outlive it; the limit ends both.
  Json r = tool("run_shell",
                {{"command", "sleep 30 & echo $! > '" + pidfile.string() + "'; wait"}, {"timeout_ms", 5}}, t.str());
  // The requested 5 ms is raised to 1000 ms, so very small timeouts are not honoured as given.
  EXPECT_EQ(error_of(r), "命令超时（1000 ms）后被终止");
  // The background child's pid was written by the shell before it began waiting.
  pid_t child = std::stoi(test::read_file(pidfile));
  bool gone = false;
  // Polls up to 200 times 10 ms, about 2 s, counting either a missing process or a zombie as gone.
  for (int i = 0; i < 200 && !gone; ++i) {
    // A killed child that is reparented may linger as a zombie for a moment.
    gone = ::kill(child, 0) != 0 || test::read_file("/proc/" + std::to_string(child) + "/stat").find(" Z ") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
  // Many bytes on both pipes do not block the command.
  r = tool("run_shell", {{"command", "head -c 300000 /dev/zero | tr '\\0' a; head -c 300000 /dev/zero | tr '\\0' b >&2"}}, t.str());
  // 300000 bytes on each of stdout and stderr only finish if both pipes are drained while the
  // command runs, and the combined text is then truncated.
  EXPECT_NE(content_of(r).find("输出已截断（原文 "), std::string::npos);
}

}  // namespace
}  // namespace pv

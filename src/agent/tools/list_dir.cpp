/*
 * Lists a workspace folder as an indented tree and summarises a workspace. list_dir resolves the
 * folder and clamps the depth, then list_tree walks it recursively and sorts each folder's
 * entries. tree_line turns those entries into lines in the shared Listing until the line cap is
 * reached. workspace_info totals the sizes of collected files and names the top-level entries.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "agent/tools/text.hpp"
#include "agent/tools/tools.hpp"
#include "agent/tools/walk.hpp"

namespace pv::tools {
namespace {

constexpr std::size_t kLineCap = 500;

// Shared state of one walk: the root for ignore checks, the depth bound, the count of lines
// written, and the lines themselves.
struct Listing {
  const fs::path& root;
  std::int64_t depth;
  std::size_t counter = 0;
  std::vector<std::string> lines;
};

struct Entry {
  std::string name;
  bool real_dir;
  bool link;
  std::uint64_t size;
};

void tree_line(const std::string& name, bool dir, std::uint64_t size, std::int64_t level, Listing& l) {
  if (level > l.depth) return;
  // counter also becomes the entries value that list_dir reports.
  if (l.counter > kLineCap) return;
  ++l.counter;
  // Level 1 has no indent and each deeper level adds two spaces; folders end in "/" while files
  // show their size.
  std::string line(static_cast<std::size_t>(2 * (level - 1)), ' ');
  line += utf8_lossy(name);
  if (dir) line += "/";
  else line += "  (" + size_text(size) + ")";
  l.lines.push_back(std::move(line));
}

// Entries past the requested depth would add no line, so the walk stops there.
void list_tree(const std::string& dir, std::int64_t level, Listing& l) {
  if (level > l.depth) return;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<Entry> entries;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string path = dir + (dir.back() == '/' ? "" : "/") + e->d_name;
    struct stat st;
    // lstat keeps symbolic links as they are, so a link to a folder is neither marked as a folder
    // nor descended into.
    if (lstat(path.c_str(), &st) != 0) continue;
    entries.push_back({e->d_name, S_ISDIR(st.st_mode), S_ISLNK(st.st_mode), static_cast<std::uint64_t>(st.st_size)});
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Folders come before other entries, and each group is in name byte order.
    if (a.real_dir != b.real_dir) return a.real_dir;
    return a.name < b.name;  // byte order of UTF-8 is code-point order
  });
  for (const Entry& e : entries) {
    std::string path = dir + (dir.back() == '/' ? "" : "/") + e.name;
    // An ignored entry is dropped along with all of its contents.
    if (is_ignored_path(l.root, path)) continue;
    tree_line(e.name, e.real_dir, e.size, level, l);
    if (e.real_dir && level < 6) list_tree(path, level + 1, l);
  }
}

std::string dir_entry_name(const dirent* e) { return utf8_lossy(e->d_name); }

}  // namespace

ToolRun list_dir(const fs::path& root, const Json& args) {
  std::string path_arg = ".";
  if (const Json* p = arg_member(args, "path"); p && p->is_string()) path_arg = p->get<std::string>();
  fs::path dir = root;
  if (!path_arg.empty() && path_arg != ".") {
    PV_TRY(dir, resolve_in_workspace(root, path_arg));
  }
  std::int64_t depth = 2;
  // Depth defaults to 2 and is clamped to 1..4, so 9 becomes 4 and 0 becomes 1.
  if (auto d = arg_int(args, "depth")) depth = std::min<std::int64_t>(std::max<std::int64_t>(*d, 1), 4);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("目标不是目录");
  Listing l{root, depth};
  list_tree(dir.native(), 1, l);
  const std::size_t entries = l.counter;
  if (l.lines.empty()) l.lines.push_back("（空目录）");
  const std::string rel = workspace_rel_path(root, dir);
  std::string content = rel + " 下的内容：\n";
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    if (i) content += '\n';
    content += l.lines[i];
  }
  Json data = Json::object();
  data["entries"] = entries;
  data["path"] = rel;
  return ToolOutput{truncate_chars(std::move(content), kOutputCut), std::move(data)};
}

Result<Json> workspace_info(const std::string& workspace) {
  PV_TRY(fs::path root, require_workspace(workspace));
  auto files = collect_files(root, root, kInfoFileLimit);
  std::uint64_t total = 0;
  for (const auto& f : files) {
    struct stat st;
    if (stat(f.c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
  }
  Json entries = Json::array();
  // Entries come in readdir order and are not sorted.
  if (DIR* d = opendir(root.c_str())) {
    int taken = 0;
    while (taken < 60) {
      dirent* e = readdir(d);
      if (!e) break;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      ++taken;
      // Ignored names still use up one of the 60 reads, so fewer than 60 may be listed.
      if (is_ignored_name(e->d_name)) continue;
      bool dir = e->d_type == DT_DIR;
      // Some file systems leave d_type unknown, in which case lstat decides.
      if (e->d_type == DT_UNKNOWN) {
        struct stat st;
        dir = lstat((root / e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      entries.push_back(dir ? dir_entry_name(e) + "/" : dir_entry_name(e));
    }
    closedir(d);
  }
  Json info = Json::object();
  info["root"] = path_text(root);
  info["name"] = root.has_filename() ? path_text(root.filename()) : std::string();
  info["fileCount"] = files.size();
  info["totalBytes"] = total;
  info["entries"] = std::move(entries);
  return info;
}

}  // namespace pv::tools

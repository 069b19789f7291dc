#include "agent/tools/walk.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "agent/tools/text.hpp"
#include "agent/tools/workspace.hpp"

namespace pv::tools {
namespace {

constexpr std::string_view kIgnored[] = {".git",  "dist",  "venv",  "build",        ".next",   ".nuxt",      ".venv",
                                         ".idea", "target", ".cache", ".turbo", "node_modules", ".gradle", "__pycache__"};

struct Walk {
  std::vector<fs::path>& out;
  std::size_t limit;
  bool full = false;
};

// Walks the entries of `dir`; each entry's name is judged alone, its
// ancestors below the base having been judged on the way down.
void walk_dir(const std::string& dir, Walk& w) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;  // an unreadable folder is an error item: dropped
  while (!w.full) {
    errno = 0;
    dirent* e = readdir(d);
    if (!e) break;
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    std::string path = dir;
    if (path.back() != '/') path += '/';
    path += name;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) {
        if (w.out.size() >= w.limit) w.full = true;
        continue;
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
    }
    if (is_ignored_name(name)) continue;  // an ignored folder is never entered
    if (w.out.size() >= w.limit) {
      w.full = true;
      break;
    }
    if (type == DT_DIR) {
      walk_dir(path, w);
    } else if (type == DT_REG) {
      w.out.emplace_back(std::move(path));
    }
    // Links are neither collected nor entered; devices, sockets and pipes are
    // not files a tool may read (a pipe would block the reader for ever).
  }
  closedir(d);
}

}  // namespace

bool is_ignored_name(std::string_view component) {
  std::string lower = unicode_lower(utf8_lossy(component));
  for (auto n : kIgnored)
    if (lower == n) return true;
  return false;
}

bool is_ignored_path(const fs::path& base, const fs::path& path) {
  auto p = path.begin();
  if (path_within(path, base)) {
    for (auto b = base.begin(); b != base.end(); ++b)
      if (!b->empty()) ++p;
  }
  for (; p != path.end(); ++p)
    if (is_ignored_name(p->native())) return true;
  return false;
}

std::vector<fs::path> collect_files(const fs::path& base, const fs::path& start, std::size_t limit) {
  std::vector<fs::path> out;
  if (is_ignored_path(base, start)) return out;
  struct stat st;
  if (lstat(start.c_str(), &st) != 0 || limit == 0) return out;
  if (S_ISREG(st.st_mode)) {
    out.push_back(start);
    return out;
  }
  if (!S_ISDIR(st.st_mode)) return out;
  Walk w{out, limit};
  walk_dir(start.native(), w);
  return out;
}

}  // namespace pv::tools

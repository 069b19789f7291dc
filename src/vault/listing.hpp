#pragma once
// One level of a folder, in byte order of the names, so every walk, cap and
// warning comes out the same on every run.
#include <sys/stat.h>

#include <string>
#include <vector>

namespace pv {

struct DirEntry {
  std::string name;  // raw bytes
  bool described = false;  // lstat succeeded
  struct stat st {};       // the entry itself, links not followed
  bool is_link() const { return described && S_ISLNK(st.st_mode); }
  bool is_dir() const { return described && S_ISDIR(st.st_mode); }
  bool is_file() const { return described && S_ISREG(st.st_mode); }
};

// Lists `dir` (links in the path followed); returns errno on failure, 0 otherwise.
int list_dir_sorted(const std::string& dir, std::vector<DirEntry>& out);

}  // namespace pv

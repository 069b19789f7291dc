/*
 * Reads one directory level, lstat-ing each entry relative to the open directory, and returns the
 * entries sorted by their name bytes.
 */
#include "vault/listing.hpp"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pv {

int list_dir_sorted(const std::string& dir, std::vector<DirEntry>& out) {
  out.clear();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return errno;
  int fd = ::dirfd(d);
  while (true) {
    // `errno` is reset first, because a null `readdir` means end of stream when `errno` stays 0
    // and a read error otherwise.
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) break;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    DirEntry entry;
    entry.name = e->d_name;
    entry.described = ::fstatat(fd, e->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) == 0;
    out.push_back(std::move(entry));
  }
  int err = errno;
  ::closedir(d);
  if (err != 0) return err;
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return 0;
}

}  // namespace pv

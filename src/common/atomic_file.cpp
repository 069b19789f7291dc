#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/sys_error.hpp"

namespace pv {

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::optional<AtomicWriteFailure> replace_file_atomically(const std::string& dir, const std::string& name,
                                                          std::string_view data, const TempNaming& naming,
                                                          bool create_only) {
  const std::string target = join_path(dir, name);
  struct stat old {};
  const bool had_file = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (had_file && (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return AtomicWriteFailure{AtomicStage::Replace, errno_text(EACCES)};

  std::string temp;
  int fd = -1;
  // Skip numbers another process (or a leftover) already holds.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    temp = join_path(dir, naming.name(naming.counter->fetch_add(1)));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) return AtomicWriteFailure{AtomicStage::CreateTemp, errno_text(errno)};

  auto give_up = [&](AtomicStage stage, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return AtomicWriteFailure{stage, errno_text(err)};
  };

  if (had_file) {
    // A private note stays private after it is rewritten.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* not ours to give away: keep our owner */ }
    if (::fchmod(fd, old.st_mode & 07777) != 0) return give_up(AtomicStage::Write, errno);
  }
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give_up(AtomicStage::Write, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  int rc = ::close(fd);
  fd = -1;
  if (rc != 0) return give_up(AtomicStage::Write, errno);
  if (create_only) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      int err = errno;
      if (err == EINVAL || err == ENOSYS) {
        // A file system without no-replace renames: link() also never replaces.
        if (::link(temp.c_str(), target.c_str()) == 0) {
          ::unlink(temp.c_str());
          return std::nullopt;
        }
        err = errno;
      }
      return give_up(err == EEXIST ? AtomicStage::Exists : AtomicStage::Replace, err);
    }
    return std::nullopt;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) return give_up(AtomicStage::Replace, errno);
  return std::nullopt;
}

}  // namespace pv

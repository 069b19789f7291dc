/*
 * Writes a whole file by creating a fresh temporary file in the target's folder with O_EXCL,
 * copying the old file's permission bits onto it, writing and optionally fsyncing it, then
 * renaming it onto the target. TempNaming's shared atomic counter supplies the temporary names,
 * and join_path builds both paths. Options choose how a symbolic-link target is treated, whether
 * an existing target may be replaced, and whether a folder that refuses new files falls back to
 * write_in_place. Every failure after the temporary exists unlinks it and reports the stage
 * reached with its errno.
 */
#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/file_io.hpp"
#include "common/sys_error.hpp"

namespace pv {

namespace {

AtomicWriteFailure failure_of(AtomicStage stage, int err) { return AtomicWriteFailure{stage, errno_text(err), err}; }

// Rewrites the existing target itself; without O_CREAT a missing target fails here, reported as
// CreateTemp so the caller can tell an unopenable target from a failed write.
std::optional<AtomicWriteFailure> write_in_place(const std::string& target, std::string_view data, bool sync) {
  int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return failure_of(AtomicStage::CreateTemp, errno);
  int err = write_fully(fd, data);
  if (err == 0 && sync && ::fsync(fd) != 0) err = errno;
  ::close(fd);
  if (err != 0) return failure_of(AtomicStage::Write, err);
  return std::nullopt;
}

}  // namespace

// Example: ("/tmp","a") and ("/tmp/","a") both give "/tmp/a"; an empty dir gives the bare name,
// relative to the working folder.
std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Keeps every other AtomicWriteOptions default: read-only targets refused, strict metadata, no
// fsync, a link replaced by the new file.
std::optional<AtomicWriteFailure> replace_file_atomically(const std::string& dir, const std::string& name,
                                                          std::string_view data, const TempNaming& naming,
                                                          bool create_only) {
  AtomicWriteOptions options;
  options.create_only = create_only;
  return replace_file_atomically(dir, name, data, naming, options);
}

std::optional<AtomicWriteFailure> replace_file_atomically(const std::string& dir_in, const std::string& name,
                                                          std::string_view data, const TempNaming& naming,
                                                          const AtomicWriteOptions& options) {
  std::string dir = dir_in;
  std::string file_name = name;
  std::string target = join_path(dir, name);
  struct stat old {};
  // Only with ReplacePointee and a target that is itself a link does the write move to the
  // resolved file; if resolution fails the link path stays the target.
  if (options.linked == LinkedTarget::ReplacePointee && ::lstat(target.c_str(), &old) == 0 && S_ISLNK(old.st_mode)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::path(target), ec);
    if (!ec) {
      target = resolved.string();
      // The temporary must sit in the resolved file's folder so the rename stays within one file
      // system; a bare name falls back to ".".
      dir = resolved.has_parent_path() ? resolved.parent_path().string() : std::string(".");
      file_name = resolved.filename().string();
    }
  }
  // ReplaceLinkKeepMode follows the link to take the pointee's mode; otherwise lstat makes a link
  // count as no regular file.
  const int stat_rc = options.linked == LinkedTarget::ReplaceLinkKeepMode ? ::stat(target.c_str(), &old)
                                                                           : ::lstat(target.c_str(), &old);
  const bool had_file = stat_rc == 0 && S_ISREG(old.st_mode);
  // Checks the write bits themselves, not this process's access: mode 0444 is refused even for its
  // owner.
  if (options.refuse_read_only && had_file && (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return failure_of(AtomicStage::Replace, EACCES);

  std::string temp;
  int fd = -1;
  // Skip numbers another process (or a leftover) already holds.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    const std::uint64_t n = naming.counter->fetch_add(1);
    temp = join_path(dir, naming.name_after_target ? naming.name_after_target(file_name, n) : naming.name(n));
    // O_EXCL with O_NOFOLLOW refuses any existing file or link at the temporary name; the umask
    // narrows 0666 until fchmod below.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Only EEXIST retries with a new number; any other error, or 10000 collisions, leaves fd at
    // -1.
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    if (options.write_in_place_if_folder_refuses && (err == EACCES || err == EPERM)) {
      auto in_place = write_in_place(target, data, options.sync);
      // A target that cannot be opened either: the folder's refusal is the answer.
      if (!in_place || in_place->stage != AtomicStage::CreateTemp) return in_place;
    }
    // errno was saved before write_in_place, so this reports the folder's refusal.
    return failure_of(AtomicStage::CreateTemp, err);
  }

  // Captures fd by reference, so after the close below sets it to -1 only the unlink runs.
  auto give_up = [&](AtomicStage stage, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return failure_of(stage, err);
  };

  if (had_file) {
    if (options.strict_metadata) {
      // A private note stays private after it is rewritten.
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* not ours to give away: keep our owner */ }
      // 07777 carries the set-ID and sticky bits along with the permissions.
      if (::fchmod(fd, old.st_mode & 07777) != 0) return give_up(AtomicStage::Write, errno);
    } else {
      (void)::fchmod(fd, old.st_mode & 07777);
    }
  }
  if (int err = write_fully(fd, data); err != 0) return give_up(AtomicStage::Write, err);
  if (options.sync && ::fsync(fd) != 0) return give_up(AtomicStage::Write, errno);
  int rc = ::close(fd);
  fd = -1;
  // A failed close can carry a delayed write error, so it fails the write too.
  if (rc != 0) return give_up(AtomicStage::Write, errno);
  if (options.create_only) {
    // RENAME_NOREPLACE fails with EEXIST instead of replacing, in one step with no gap between
    // check and rename.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      int err = errno;
      if (err == EINVAL || err == ENOSYS) {
        // A file system without no-replace renames: link() also never replaces.
        if (::link(temp.c_str(), target.c_str()) == 0) {
          ::unlink(temp.c_str());
          // The target now shares the temporary's inode; dropping the temporary name leaves only
          // the target.
          return std::nullopt;
        }
        err = errno;
      }
      // EEXIST from either call becomes Exists, so callers can tell a taken name from other
      // failures.
      return give_up(err == EEXIST ? AtomicStage::Exists : AtomicStage::Replace, err);
    }
    return std::nullopt;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) return give_up(AtomicStage::Replace, errno);
  return std::nullopt;
}

}  // namespace pv

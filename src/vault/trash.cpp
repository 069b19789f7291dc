// Trash batches: listing and purging ".plumvale/trash/<batch>".
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/atomic_file.hpp"
#include "common/file_time.hpp"
#include "common/sys_error.hpp"
#include "common/utf8_lossy.hpp"
#include "vault/frame.hpp"
#include "vault/listing.hpp"
#include "vault/registry.hpp"
#include "vault/rel_path.hpp"

namespace pv {
namespace {

// Accepts exactly 15 characters with '-' at index 8 and an ASCII digit at every other index;
// "12345678-123456" passes, while "1234567-8123456" fails because index 8 is '8'. A name that
// passes can hold no slash or dot, so it is always a single path component.
bool is_trash_batch_name(const std::string& s) {
  if (s.size() != 15 || s[8] != '-') return false;
  for (std::size_t i = 0; i < 15; ++i)
    if (i != 8 && (s[i] < '0' || s[i] > '9')) return false;
  return true;
}

// Counts only direct entries that stat, following links, reports as regular files; subfolders are
// not descended into. A listing failure yields 0, the same as an empty folder.
std::uint64_t count_plain_files(const std::string& dir) {
  std::vector<DirEntry> entries;
  if (list_dir_sorted(dir, entries) != 0) return 0;
  std::uint64_t n = 0;
  for (const auto& e : entries) {
    struct stat st {};
    if (::stat(join_path(dir, e.name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++n;
  }
  return n;
}

// Empties the folder open at `fd` without following any link; closes `fd`.
int remove_contents(int fd) {
  // fdopendir takes over `fd`, so the closedir at the end releases it; `fd` must be closed here
  // only when fdopendir itself fails.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    int err = errno;
    ::close(fd);
    return err;
  }
  // All names are gathered before anything is unlinked, so the folder is not changed while readdir
  // is still walking it.
  std::vector<std::string> names;
  while (true) {
    // readdir returns null both at the end and on error; clearing errno first lets the check after
    // the loop tell the two apart.
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) break;
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  int err = errno;
  // A read error leaves every entry in place and is returned as is.
  if (err == 0) {
    for (const auto& name : names) {
      struct stat st {};
      if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry that vanished since the listing is skipped rather than treated as a failure.
        if (errno == ENOENT) continue;
        err = errno;
        break;
      }
      // Because of AT_SYMLINK_NOFOLLOW, a link to a folder is seen as a link, not a folder, so the
      // link itself is unlinked below rather than its target being emptied.
      if (S_ISDIR(st.st_mode)) {
        int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) { err = errno; break; }
        // The recursive call closes the child descriptor. Each nesting level holds one open
        // descriptor, and the first error stops the whole walk and is passed up.
        if ((err = remove_contents(child)) != 0) break;
        if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) { err = errno; break; }
      } else if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
        err = errno;
        break;
      }
    }
  }
  ::closedir(d);
  return err;
}

// Answers an array of {name, mtimeMs, files} records, one per batch folder. A root without a trash
// folder gives an empty array, not an error.
CommandResult vault_trash_batches(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  if (!is_existing_dir(root)) return fail("不是目录: " + root);
  auto trash = resolve_rel_path(root, ".plumvale/trash");
  if (!trash.ok()) return fail(trash.error());
  if (check_target_inside(trash.value(), true).outcome == DirWalk::Escapes)
    return fail(illegal_rel_path_message(".plumvale/trash"));
  const std::string& dir = trash->joined;
  if (!is_existing_dir(dir)) return CommandValue{Json::array()};
  std::vector<DirEntry> entries;
  if (int err = list_dir_sorted(dir, entries); err != 0)
    return fail("读取回收站失败 " + dir + ": " + errno_text(err));
  Json out = Json::array();
  for (const auto& e : entries) {
    // Plain files, names that are not valid UTF-8 and folders not matching the batch pattern are
    // all skipped silently.
    if (!e.is_dir() || !is_valid_utf8(e.name) || !is_trash_batch_name(e.name)) continue;
    Json b = Json::object();
    b["name"] = e.name;
    b["mtimeMs"] = mtime_ms(e.st);
    b["files"] = count_plain_files(join_path(dir, e.name));
    out.push_back(std::move(b));
  }
  return CommandValue{std::move(out)};
}

// Deletes one batch folder and answers how many regular files it held at its top level, counted
// before removal. A batch that is already gone answers 0.
CommandResult vault_trash_purge(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  std::string batch = args.str("batch");
  if (!is_trash_batch_name(batch)) return fail("不是合法的回收站批次名: " + batch);
  PV_TRY(auto p, resolve_rel_path(root, ".plumvale/trash/" + batch));
  struct stat st {};
  // Any lstat failure is treated as an absent batch and answered with 0.
  if (::lstat(p.joined.c_str(), &st) != 0) return CommandValue{Json(0)};
  if (!S_ISDIR(st.st_mode)) return fail("拒绝删除非目录（或符号链接）: " + batch);
  // ".plumvale" and "trash" may be links only to places inside the root.
  if (check_target_inside(p, false).outcome == DirWalk::Escapes)
    return fail(illegal_rel_path_message(".plumvale/trash/" + batch));
  std::uint64_t count = count_plain_files(p.joined);
  // The parent is opened first, then the batch is opened relative to it with O_NOFOLLOW. A batch
  // swapped for a link after the lstat is then caught as ELOOP or ENOTDIR instead of being
  // followed.
  int parent = ::open(p.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return fail("清理回收站批次失败: " + errno_text(errno));
  int fd = ::openat(parent, batch.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    ::close(parent);
    // The batch disappeared between counting and opening; the earlier count is still answered.
    if (err == ENOENT) return CommandValue{Json(count)};
    if (err == ELOOP || err == ENOTDIR) return fail("拒绝删除非目录（或符号链接）: " + batch);
    return fail("清理回收站批次失败: " + errno_text(err));
  }
  int err = remove_contents(fd);
  // remove_contents has already closed `fd`; the emptied batch folder is then removed through the
  // parent descriptor.
  if (err == 0 && ::unlinkat(parent, batch.c_str(), AT_REMOVEDIR) != 0) err = errno;
  ::close(parent);
  if (err != 0) return fail("清理回收站批次失败: " + errno_text(err));
  return CommandValue{Json(count)};
}

}  // namespace

void register_trash_commands(CommandTable& table) {
  add_blocking(table, "vault_trash_batches", vault_trash_batches);
  add_blocking(table, "vault_trash_purge", vault_trash_purge);
}

}  // namespace pv

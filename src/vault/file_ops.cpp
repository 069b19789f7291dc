// Single-file commands: list, test, create, remove, move, read and import.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/file_time.hpp"
#include "common/file_io.hpp"
#include "common/sys_error.hpp"
#include "common/time.hpp"
#include "common/utf8_lossy.hpp"
#include "vault/frame.hpp"
#include "vault/listing.hpp"
#include "vault/registry.hpp"
#include "vault/write.hpp"

namespace pv {
namespace {

Result<std::string> read_file_bytes(const std::string& path) {
  std::string out;
  if (int err = read_file_into(path, out); err != 0) return fail(errno_text(err));
  return out;
}

// The rule, then containment: refuses a path that leaves the root through a link.
Result<ResolvedPath> resolve_inside(const std::string& root, const std::string& rel, bool follow_target) {
  PV_TRY(auto p, resolve_rel_path(root, rel));
  if (check_target_inside(p, follow_target).outcome == DirWalk::Escapes) return fail(illegal_rel_path_message(rel));
  return p;
}

// The root must be an existing directory. A missing subdir is not an error and yields an empty
// array. Only regular files with valid UTF-8 names are listed, and links never are, because
// `is_file` reads the lstat data.
CommandResult vault_list_assets(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  std::string subdir = args.str("subdir");
  if (!is_existing_dir(root)) return fail("不是目录: " + root);
  PV_TRY(auto dir, resolve_inside(root, subdir, true));
  if (!is_existing_dir(dir.joined)) return CommandValue{Json::array()};
  std::vector<DirEntry> entries;
  if (int err = list_dir_sorted(dir.joined, entries); err != 0)
    return fail("读取目录失败 " + dir.joined + ": " + errno_text(err));
  std::string prefix = subdir;
  while (!prefix.empty() && (prefix.back() == '/' || prefix.back() == '\\')) prefix.pop_back();
  Json out = Json::array();
  for (const auto& e : entries) {
    if (!e.is_file() || !is_valid_utf8(e.name)) continue;
    Json a = Json::object();
    a["name"] = e.name;
    a["relPath"] = prefix + "/" + e.name;
    a["size"] = static_cast<std::int64_t>(e.st.st_size);
    a["mtimeMs"] = mtime_ms(e.st);
    out.push_back(std::move(a));
  }
  return CommandValue{std::move(out)};
}

// The target is resolved with links followed, so a link pointing out of the root is refused.
// `stat` also follows links, so a dangling link reports false.
CommandResult vault_exists(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  std::string rel = args.str("relPath");
  PV_TRY(auto p, resolve_inside(root, rel, true));
  struct stat st {};
  return CommandValue{Json(::stat(p.joined.c_str(), &st) == 0)};
}

// Every segment is walked with creation on, one folder at a time. With no segments (rel "."), the
// walk can only create the root itself.
CommandResult vault_mkdir(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  std::string rel = args.str("relPath");
  PV_TRY(auto p, resolve_rel_path(root, rel));
  DirWalk w = walk_dirs_inside(p, p.segments.size(), true);
  if (w.outcome == DirWalk::Escapes) return fail(illegal_rel_path_message(rel));
  if (w.outcome == DirWalk::CreateFailed) return fail("创建目录失败: " + errno_text(w.error));
  // With no segments, nothing has checked that the root is a directory, so a root that exists as a
  // file fails here with ENOTDIR.
  if (p.segments.empty() && !is_existing_dir(p.joined)) return fail("创建目录失败: " + errno_text(ENOTDIR));
  return CommandValue{Json(nullptr)};
}

CommandResult vault_remove(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  std::string rel = args.str("relPath");
  // The entry itself is removed, never what a link points at: only the parents must be inside.
  PV_TRY(auto p, resolve_inside(root, rel, false));
  struct stat st {};
  // Anything `stat` cannot reach, a dangling link included, counts as already gone and succeeds.
  // `unlink` refuses a directory, which then surfaces as a failure.
  if (::stat(p.joined.c_str(), &st) != 0) return CommandValue{Json(nullptr)};
  if (::unlink(p.joined.c_str()) != 0) return fail("删除失败: " + errno_text(errno));
  return CommandValue{Json(nullptr)};
}

// Both ends are checked with `follow_target` false: only their parent folders must stay inside.
// The entries themselves are moved as they are.
CommandResult vault_move(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  std::string from_rel = args.str("from");
  std::string to_rel = args.str("to");
  PV_TRY(auto from, resolve_rel_path(root, from_rel));
  PV_TRY(auto to, resolve_rel_path(root, to_rel));
  if (check_target_inside(from, false).outcome == DirWalk::Escapes) return fail(illegal_rel_path_message(from_rel));
  if (check_target_inside(to, false).outcome == DirWalk::Escapes) return fail(illegal_rel_path_message(to_rel));
  struct stat st {};
  if (::stat(from.joined.c_str(), &st) != 0) return fail("源文件不存在: " + from_rel);
  struct stat lst {};
  // `lstat` is checked as well as `stat`, so a dangling link at the destination still counts as an
  // existing target.
  if (::stat(to.joined.c_str(), &st) == 0 || ::lstat(to.joined.c_str(), &lst) == 0)
    return fail("目标已存在: " + to_rel);
  // An empty segment list means the root itself, which is never moved or replaced.
  if (from.segments.empty() || to.segments.empty()) return fail("移动失败: " + errno_text(EBUSY));
  // Creates the destination's parent folders, stopping one short so the target name itself is left
  // for the rename.
  DirWalk w = walk_dirs_inside(to, to.segments.size() - 1, true);
  if (w.outcome == DirWalk::Escapes) return fail(illegal_rel_path_message(to_rel));
  if (w.outcome == DirWalk::CreateFailed) return fail("创建目录失败: " + errno_text(w.error));
  // Never replaces: a target that appeared since the check makes the move fail.
  if (::renameat2(AT_FDCWD, from.joined.c_str(), AT_FDCWD, to.joined.c_str(), RENAME_NOREPLACE) != 0) {
    int err = errno;
    if (err == EEXIST) return fail("目标已存在: " + to_rel);
    // EINVAL or ENOSYS means the file system lacks RENAME_NOREPLACE. For a source that is not a
    // directory, a hard link followed by unlinking the source gives the same no-replace result.
    if ((err == EINVAL || err == ENOSYS) && ::lstat(from.joined.c_str(), &lst) == 0 && !S_ISDIR(lst.st_mode)) {
      // No no-replace rename on this file system: link() never replaces either.
      if (::link(from.joined.c_str(), to.joined.c_str()) == 0) {
        ::unlink(from.joined.c_str());
        return CommandValue{Json(nullptr)};
      }
      err = errno;
      if (err == EEXIST) return fail("目标已存在: " + to_rel);
    }
    return fail("移动失败: " + errno_text(err));
  }
  return CommandValue{Json(nullptr)};
}

// The whole file is read into memory and returned as a binary JSON value.
CommandResult vault_read_bytes(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  std::string rel = args.str("relPath");
  PV_TRY(auto p, resolve_inside(root, rel, true));
  auto data = read_file_bytes(p.joined);
  if (!data.ok()) return fail("读取失败 " + p.joined + ": " + data.error());
  const std::string& s = data.value();
  return CommandValue{Json::binary(Bytes(s.begin(), s.end()))};
}

// The source is an outside path taken as given, with no containment check, and it must be a
// regular file once links are followed. Only the target goes through the relative-path rule.
CommandResult vault_import_file(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  std::string source = path_arg(args, "source");
  std::string rel = args.str("relPath");
  PV_TRY(auto target, resolve_rel_path(root, rel));
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail("源文件不存在: " + source);
  auto data = read_file_bytes(source);
  if (!data.ok()) return fail("读取源文件失败 " + source + ": " + data.error());
  WriteResult r = write_file_checked(target, data.value(), std::nullopt);
  if (!r.ok) return fail(r.error.value_or("导入失败"));
  // The result is the written file's mtime, or the current time when the write reported none.
  return CommandValue{Json(r.mtime_ms ? *r.mtime_ms : static_cast<std::int64_t>(now_ms()))};
}

}  // namespace

// Every command runs as a blocking job under the shared folder fault format.
void register_file_commands(CommandTable& table) {
  add_blocking(table, "vault_list_assets", vault_list_assets);
  add_blocking(table, "vault_exists", vault_exists);
  add_blocking(table, "vault_mkdir", vault_mkdir);
  add_blocking(table, "vault_remove", vault_remove);
  add_blocking(table, "vault_move", vault_move);
  add_blocking(table, "vault_read_bytes", vault_read_bytes);
  add_blocking(table, "vault_import_file", vault_import_file);
}

}  // namespace pv

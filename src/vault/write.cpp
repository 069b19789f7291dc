/*
 * Performs checked writes of files below a folder root and exposes them as two commands.
 * write_file_checked first refuses targets that lead outside the root. It then applies an optional
 * modification-time precondition and an optional create-only rule, and creates missing parent
 * folders. Finally it hands the data to replace_file_atomically, with a temporary name built from
 * a process-wide counter. vault_write_texts runs it once per entry and reports every outcome in a
 * JSON array, while vault_write_bytes writes one file and turns any failure into a command
 * failure.
 */
#include "vault/write.hpp"

#include <sys/stat.h>

#include <atomic>

#include "common/atomic_file.hpp"
#include "common/file_time.hpp"
#include "common/sys_error.hpp"
#include "common/time.hpp"
#include "vault/frame.hpp"
#include "vault/registry.hpp"

namespace pv {
namespace {

// Shared by every write through TempNaming; it is atomic so that calls on different threads can
// use it together.
std::atomic<std::uint64_t> g_temp_counter{0};

WriteResult failed(const ResolvedPath& t, std::string message) {
  return WriteResult{t.joined, false, false, std::nullopt, std::move(message)};
}

// Follows links. A failed stat gives nullopt, which to_json turns into null.
std::optional<std::int64_t> current_mtime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return mtime_ms(st);
}

}  // namespace

// Keys come out in a fixed order, and absent optionals become JSON null rather than being left
// out.
Json WriteResult::to_json() const {
  Json j = Json::object();
  j["relPath"] = rel_path;
  j["ok"] = ok;
  j["conflict"] = conflict;
  j["mtimeMs"] = opt_json(mtime_ms);
  j["error"] = error ? Json(*error) : Json(nullptr);
  return j;
}

WriteResult write_file_checked(const ResolvedPath& target, std::string_view data,
                               std::optional<std::int64_t> expected_mtime_ms, bool create_only) {
  // Nothing outside the root is looked at, let alone written.
  if (check_target_inside(target, false).outcome == DirWalk::Escapes)
    return failed(target, illegal_rel_path_message(target.given));
  // A conflict answer carries the file's current time. Expecting 1000 when the disk shows 1200
  // answers a conflict with mtimeMs 1200, and a file that cannot be stat'd answers a conflict with
  // no time.
  if (expected_mtime_ms) {
    struct stat st {};
    if (::stat(target.joined.c_str(), &st) != 0)
      return WriteResult{target.joined, false, true, std::nullopt, "文件已不存在"};
    if (mtime_ms(st) != *expected_mtime_ms)
      return WriteResult{target.joined, false, true, mtime_ms(st), "磁盘上的文件已被外部修改"};
  }
  if (create_only) {
    struct stat st {};
    // lstat is used, so a link that points nowhere still counts as an existing file.
    if (::lstat(target.joined.c_str(), &st) == 0)
      return WriteResult{target.joined, false, true, current_mtime(target.joined), "文件已存在"};
  }
  // Every segment but the last is a folder to walk or create: three segments walk two folders, and
  // no segments walk none.
  std::size_t parents = target.segments.empty() ? 0 : target.segments.size() - 1;
  DirWalk w = walk_dirs_inside(target, parents, true);
  if (w.outcome == DirWalk::Escapes) return failed(target, illegal_rel_path_message(target.given));
  if (w.outcome == DirWalk::CreateFailed) return failed(target, "创建目录失败: " + errno_text(w.error));

  std::string name = target.name();
  if (name.empty()) name = "unnamed";
  // For the name "note.md" and counter value 7, the temporary name is ".note.md.7.pvtmp".
  TempNaming naming{[&name](std::uint64_t n) { return "." + name + "." + std::to_string(n) + ".pvtmp"; },
                    &g_temp_counter};
  auto failure = replace_file_atomically(target.dir(), target.name().empty() ? "." : target.name(), data,
                                         naming, create_only);
  if (failure) {
    switch (failure->stage) {
      case AtomicStage::CreateTemp:
      case AtomicStage::Write: return failed(target, "写入临时文件失败: " + failure->system_text);
      case AtomicStage::Replace: return failed(target, "替换目标文件失败: " + failure->system_text);
      // The file appeared after the create-only check above; this is reported the same way, as a
      // conflict.
      case AtomicStage::Exists:
        return WriteResult{target.joined, false, true, current_mtime(target.joined), "文件已存在"};
    }
  }
  return WriteResult{target.joined, true, false, current_mtime(target.joined), std::nullopt};
}

namespace {

// Every entry is parsed before the root is checked or any file is written. Results keep the input
// order, and a path that fails to resolve becomes a failed entry while the rest still run.
CommandResult vault_write_texts(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  const Json& list = args.array("entries");
  struct Entry {
    std::string rel_path, content;
    std::optional<std::int64_t> expected;
    bool create_only;
  };
  std::vector<Entry> entries;
  entries.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_object()) args.refuse("entries", "element " + std::to_string(i) + ": expected an object");
    Args e(list[i], args.command());
    entries.push_back(Entry{e.str("relPath"), e.str("content"), e.opt_integer("expectedMtimeMs"),
                            e.opt_boolean("createOnly").value_or(false)});
  }
  if (!is_existing_dir(root)) return fail("不是目录: " + root);
  Json out = Json::array();
  for (const auto& e : entries) {
    auto target = resolve_rel_path(root, e.rel_path);
    if (!target.ok()) {
      out.push_back(WriteResult{e.rel_path, false, false, std::nullopt, target.error()}.to_json());
      continue;
    }
    out.push_back(write_file_checked(target.value(), e.content, e.expected, e.create_only).to_json());
  }
  return CommandValue{std::move(out)};
}

// Writes unconditionally, replacing any existing file. On success it answers the new modification
// time, or the current clock when that time cannot be read back.
CommandResult vault_write_bytes(const Args& args, const CommandContext&) {
  std::string root = path_arg(args, "path");
  std::string rel = args.str("relPath");
  Bytes bytes = args.bytes("bytes");
  PV_TRY(auto target, resolve_rel_path(root, rel));
  WriteResult r = write_file_checked(
      target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), std::nullopt);
  if (!r.ok) return fail(r.error.value_or("写入失败"));
  return CommandValue{Json(r.mtime_ms ? *r.mtime_ms : static_cast<std::int64_t>(now_ms()))};
}

}  // namespace

void register_write_commands(CommandTable& table) {
  add_blocking(table, "vault_write_texts", vault_write_texts);
  add_blocking(table, "vault_write_bytes", vault_write_bytes);
}

}  // namespace pv

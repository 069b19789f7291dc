#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "agent/tools/text.hpp"
#include "agent/tools/tools.hpp"
#include "common/atomic_file.hpp"

namespace pv::tools {
namespace {

// The deepest folder of `p` that exists, made canonical.
Result<fs::path> deepest_existing(fs::path p) {
  // Climbs parent_path until something exists, including a dangling link, or the root is reached,
  // then canonicalises it. With only /ws/a existing, /ws/a/b/c gives canonical(/ws/a); a dangling
  // link makes canonical fail.
  std::error_code ec;
  while (true) {
    if (fs::exists(fs::symlink_status(p, ec)) || p == p.root_path()) {
      fs::path c = fs::canonical(p, ec);
      if (ec) return fail(ec.message());
      return c;
    }
    // No parent is left to climb to.
    if (!p.has_parent_path() || p.parent_path() == p) return fail("no existing folder");
    p = p.parent_path();
  }
}

}  // namespace

Status write_text_atomic(const fs::path& target, std::string_view bytes) {
  if (!target.has_parent_path() || target.parent_path().empty())
    return fail("目标路径没有父目录：" + path_text(target));
  std::string name = "pv";
  if (target.has_filename()) {
    const std::string n = target.filename().native();  // filename() is a temporary
    // The file name goes into the temporary name only when it is valid UTF-8; otherwise "pv" is
    // used.
    if (is_valid_utf8(n)) name = n;
  }
  // Shared by every call in this process, so two writes from the same process get different
  // numbers, as in ".notes.txt.tmp-4242-0" and "...-1".
  static std::atomic<std::uint64_t> counter{0};
  const std::string prefix = "." + name + ".tmp-" + std::to_string(::getpid()) + "-";
  TempNaming naming{[&prefix](std::uint64_t n) { return prefix + std::to_string(n); }, &counter};
  // A rewrite keeps the file's permission bits (a script stays executable),
  // and a read-only file is rewritten like any other.
  AtomicWriteOptions options;
  options.refuse_read_only = false;
  options.strict_metadata = false;
  options.linked = LinkedTarget::ReplaceLinkKeepMode;
  auto failure =
      replace_file_atomically(target.parent_path().string(), target.filename().string(), bytes, naming, options);
  // An empty failure means the write succeeded.
  if (!failure) return ok_status();
  // A half-written temporary file is never left behind.
  if (failure->stage == AtomicStage::Replace) return fail("落盘失败：" + system_error_text(failure->error_code));
  return fail("写入失败：" + system_error_text(failure->error_code));
}

ToolRun write_file(const fs::path& root, const Json& args) {
  PV_TRY(std::string path_arg, arg_str(args, "path"));
  const Json* content_v = arg_member(args, "content");
  if (!content_v || !content_v->is_string()) return fail("缺少参数 `content`");
  const std::string& content = content_v->get_ref<const std::string&>();
  // join_in_workspace returns an absolute text unchanged, so ".." is resolved here too:
  // "/etc/../ws/a" becomes /ws/a.
  fs::path joined = join_in_workspace(root, path_arg);
  // Normalise: "." dropped, ".." removes the last kept component.
  std::vector<std::string> parts;
  for (const auto& c : joined) {
    const std::string& s = c.native();
    if (s == "/" || s.empty() || s == ".") continue;
    if (s == "..") {
      // A ".." with nothing left to remove would climb above "/".
      if (parts.empty()) return fail("路径越出工作区");
      parts.pop_back();
    } else {
      parts.push_back(s);
    }
  }
  fs::path target("/");
  for (auto& p : parts) target /= p;
  if (parts.empty()) return fail(kOutsideWorkspace);  // "/" has no folder inside any workspace
  fs::path parent = target.parent_path();
  // Nothing is created outside the workspace: the deepest existing folder on
  // the way (links resolved) must already lie inside it.
  if (!path_within(parent, root)) return fail(kOutsideWorkspace);
  {
    // Checked before create_directories, so no folder is made through a link that leads out of the
    // workspace.
    auto existing = deepest_existing(parent);
    if (!existing.ok() || !path_within(existing.value(), root)) return fail(kOutsideWorkspace);
  }
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return fail("创建目录失败：" + ec.message());
  // Checked again once the folders exist, now with every link in the parent resolved.
  fs::path canon_parent = fs::canonical(parent, ec);
  if (ec) return fail("路径无效：" + ec.message());
  if (!path_within(canon_parent, root)) return fail(kOutsideWorkspace);
  if (!target.has_filename()) return fail("路径必须指向一个文件");
  // Only the parent is canonical; the last component is not resolved here.
  fs::path file = canon_parent / target.filename();
  struct stat st;
  // lstat also sees a link or special file of that name, which then counts as overwritten rather
  // than created.
  const bool existed = ::lstat(file.c_str(), &st) == 0;
  PV_TRY(auto done, write_text_atomic(file, content));
  (void)done;
  const std::string rel = workspace_rel_path(root, file);
  // Counted by split_lines: "a\nb\n" has 2 lines and empty content has 0.
  const std::size_t lines = split_lines(content).size();
  std::string text = std::string(existed ? "已覆盖" : "已创建") + " `" + rel + "`（" + size_text(content.size()) + "，" +
                     std::to_string(lines) + " 行）";
  Json data = Json::object();
  data["bytes"] = content.size();
  data["created"] = !existed;
  data["lines"] = lines;
  data["path"] = rel;
  return ToolOutput{std::move(text), std::move(data)};
}

ToolRun edit_file(const fs::path& root, const Json& args) {
  PV_TRY(std::string path_arg, arg_str(args, "path"));
  PV_TRY(std::string old_s, arg_str(args, "old_string"));
  const Json* new_v = arg_member(args, "new_string");
  if (!new_v || !new_v->is_string()) return fail("缺少参数 `new_string`");
  const std::string& new_s = new_v->get_ref<const std::string&>();
  const bool all = arg_flag(args, "replace_all");
  // An empty old_string would match at every position.
  if (old_s.empty()) return fail("`old_string` 不能为空；新建文件请用 write_file");
  PV_TRY(fs::path file, resolve_in_workspace(root, path_arg));
  auto bytes = read_whole_file(file);
  if (!bytes.ok()) return fail("无法读取：" + bytes.error());
  // The file is written back from this decoded text, so leading byte-order marks are dropped and
  // invalid bytes become U+FFFD.
  std::string text = decode_text_lossy(bytes.value());
  const std::string rel = workspace_rel_path(root, file);
  std::vector<std::size_t> at;
  // Matches are found left to right without overlap: "aa" occurs once in "aaa", at 0.
  for (std::size_t pos = text.find(old_s); pos != std::string::npos; pos = text.find(old_s, pos + old_s.size()))
    at.push_back(pos);
  if (at.empty())
    return fail("在 `" + rel + "` 里没有找到该片段。请先用 read_file 确认原文（注意缩进与空白必须完全一致）");
  // Replacing more than one match requires replace_all.
  if (at.size() > 1 && !all)
    return fail("该片段在 `" + rel + "` 里出现了 " + std::to_string(at.size()) +
                " 次；请补充上下文使其唯一，或设置 replace_all=true");
  std::string out;
  out.reserve(text.size() + at.size() * new_s.size());
  std::size_t prev = 0;
  for (std::size_t pos : at) {
    out.append(text, prev, pos - prev);
    out += new_s;
    prev = pos + old_s.size();
  }
  // The text after the last match.
  out.append(text, prev);
  PV_TRY(auto done, write_text_atomic(file, out));
  (void)done;
  const std::size_t replacements = all ? at.size() : 1;
  // Computed for one replacement, not multiplied by the count: old "a\nb" and new "x" give 1 - 2 =
  // -1.
  const std::int64_t delta = static_cast<std::int64_t>(split_lines(new_s).size()) -
                             static_cast<std::int64_t>(split_lines(old_s).size());
  std::string text_out = "已修改 `" + rel + "`（替换 " + std::to_string(replacements) + " 处，行数 " +
                         (delta >= 0 ? "+" : "") + std::to_string(delta) + "）";
  Json data = Json::object();
  data["lineDelta"] = delta;
  data["newString"] = new_s;
  data["oldString"] = old_s;
  data["path"] = rel;
  data["replacements"] = replacements;
  return ToolOutput{std::move(text_out), std::move(data)};
}

ToolRun todo_write(const Json& args) {
  Json todos = Json::array();
  if (const Json* t = arg_member(args, "todos")) todos = *t;
  const std::size_t count = todos.is_array() ? todos.size() : 0;
  Json data = Json::object();
  data["todos"] = std::move(todos);
  return ToolOutput{"任务清单已更新（" + std::to_string(count) + " 项）", std::move(data)};
}

}  // namespace pv::tools

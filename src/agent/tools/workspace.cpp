/*
 * Workspace path handling and readers of the model's JSON arguments. require_workspace turns the
 * configured text into a canonical root; join_in_workspace joins a relative text to it purely by
 * text; resolve_in_workspace then follows links on disk and refuses any result outside the root;
 * workspace_rel_path renders a path for messages. The arg_* readers return null, nullopt, false or
 * a failure rather than throwing when the arguments are not an object, the key is absent or the
 * type is wrong.
 */
#include "agent/tools/workspace.hpp"

#include <cstring>
#include <limits>
#include <vector>

#include "agent/tools/text.hpp"

namespace pv::tools {

std::string system_error_text(int err) { return std::strerror(err); }

std::string path_text(const fs::path& p) { return utf8_lossy(p.native()); }

Result<fs::path> require_workspace(std::string_view workspace) {
  // Blank text gives kNoWorkspace; canonical fails when the folder does not exist.
  std::string trimmed(trim_unicode(workspace));
  if (trimmed.empty()) return fail(kNoWorkspace);
  std::error_code ec;
  fs::path root = fs::canonical(fs::path(trimmed), ec);
  if (ec) return fail("工作区不可用：" + ec.message());
  return root;
}

fs::path join_in_workspace(const fs::path& root, std::string_view text) {
  std::string trimmed(trim_unicode(text));
  // Only a leading "/" counts as absolute; containment is left to the caller.
  if (!trimmed.empty() && trimmed.front() == '/') return fs::path(trimmed);
  std::vector<std::string> parts;
  for (const auto& c : root) {
    if (c == "/") continue;
    parts.push_back(c.native());
  }
  std::size_t start = 0;
  // "<=" lets the segment after the last separator be read. With root /ws, "a/../b\c" gives
  // /ws/b/c and "../../.." gives "/".
  while (start <= trimmed.size()) {
    std::size_t end = trimmed.find_first_of("/\\", start);
    if (end == std::string::npos) end = trimmed.size();
    std::string part = trimmed.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  fs::path out("/");
  for (auto& p : parts) out /= p;
  return out;
}

std::string workspace_rel_path(const fs::path& root, const fs::path& path) {
  std::string text;
  // Skips as many components of `path` as the root has non-empty ones and joins the rest with "/":
  // root /ws and /ws/src/a.c give "src/a.c", and the root itself gives "". A path outside the root
  // is shown in full.
  if (path_within(path, root)) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r)
      if (!r->empty()) ++p;
    for (; p != path.end(); ++p) {
      if (p->empty()) continue;
      if (!text.empty()) text += '/';
      text += p->native();
    }
  } else {
    text = path.native();
  }
  text = utf8_lossy(text);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

Result<fs::path> resolve_in_workspace(const fs::path& root, std::string_view text) {
  fs::path target = join_in_workspace(root, text);
  std::error_code ec;
  // canonical needs an existing path and follows every link along it.
  fs::path canon = fs::canonical(target, ec);
  if (ec) return fail("无法访问 `" + workspace_rel_path(root, target) + "`：" + ec.message());
  // Checked after canonicalisation, so a link inside the workspace that points outside is refused.
  if (!path_within(canon, root)) return fail(kOutsideWorkspace);
  return canon;
}

const Json* arg_member(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(std::string(key));
  if (it == args.end()) return nullptr;
  return &*it;
}

Result<std::string> arg_str(const Json& args, std::string_view key) {
  const Json* v = arg_member(args, key);
  if (!v || !v->is_string()) return fail("缺少参数 `" + std::string(key) + "`");
  return v->get<std::string>();
}

std::optional<std::int64_t> arg_int(const Json& args, std::string_view key) {
  const Json* v = arg_member(args, key);
  if (!v) return std::nullopt;
  if (v->is_number()) return strict_json_integer(*v);
  // A numeric string counts too.
  if (!v->is_string()) return std::nullopt;
  std::string s(trim_unicode(v->get_ref<const std::string&>()));
  std::size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // A text that is empty or only a sign, such as "+", is not a number.
  if (i == s.size()) return std::nullopt;
  // Accumulate negatively so that INT64_MIN fits.
  std::int64_t acc = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    int d = s[i] - '0';
    // Since acc <= 0, acc * 10 - d stays in range exactly when acc >= (min + d) / 10, the division
    // rounding toward zero. "-9223372036854775808" is accepted; "9223372036854775808" reaches min
    // and is refused just below.
    if (acc < (std::numeric_limits<std::int64_t>::min() + d) / 10) return std::nullopt;
    acc = acc * 10 - d;
  }
  if (!neg) {
    if (acc == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -acc;
  }
  return acc;
}

bool arg_flag(const Json& args, std::string_view key) {
  const Json* v = arg_member(args, key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  // "TRUE" and "True" count as true; "1", "yes" and numbers do not.
  return v->is_string() && ascii_lower(v->get_ref<const std::string&>()) == "true";
}

}  // namespace pv::tools

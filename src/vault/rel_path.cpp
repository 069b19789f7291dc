/*
 * `resolve_rel_path` turns a relative path into segments by text alone, without touching the disk.
 * `walk_dirs_inside` and `check_target_inside` then compare the realpath of each existing step
 * with the realpath of the root. Callers resolve first and check second. `make_dirs` creates the
 * root itself, which lies outside any containment.
 */
#include "vault/rel_path.hpp"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/atomic_file.hpp"

namespace pv {
namespace {

// Unicode White_Space.
bool is_space_cp(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes UTF-8 without validating continuation bytes, and returns true for an empty string, so an
// empty relPath is refused too. For example, "\xC2\xA0" decodes to 0xA0 and counts as white. A
// sequence cut short by the end of the string counts as not white.
bool all_white(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b0 = static_cast<std::uint8_t>(s[i]);
    std::uint32_t cp;
    std::size_t n;
    if (b0 < 0x80) cp = b0, n = 1;
    else if ((b0 & 0xE0) == 0xC0) cp = b0 & 0x1F, n = 2;
    else if ((b0 & 0xF0) == 0xE0) cp = b0 & 0x0F, n = 3;
    else cp = b0 & 0x07, n = 4;
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
    if (!is_space_cp(cp)) return false;
    i += n;
  }
  return true;
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Returns nullopt whenever `realpath` fails, for instance when any part of the path does not
// exist.
std::optional<std::string> real_path(const std::string& p) {
  std::unique_ptr<char, decltype(&std::free)> r(::realpath(p.c_str(), nullptr), &std::free);
  if (!r) return std::nullopt;
  return std::string(r.get());
}

// A prefix match at a component boundary: root "/a" contains "/a" and "/a/b" but not "/ab". Root
// "/" contains everything.
bool within(const std::string& root, const std::string& p) {
  if (root == "/") return true;
  return p == root || (p.size() > root.size() && p.compare(0, root.size(), root) == 0 && p[root.size()] == '/');
}

}  // namespace

std::string illegal_rel_path_message(std::string_view given) {
  return "非法相对路径（含 .. 或根组件）: " + std::string(given);
}

// With segments, the result is the root joined with all but the last one. Without segments, it is
// the dirname of the root: "/a/b/" gives "/a", "/x" gives "/", and "a" gives ".".
std::string ResolvedPath::dir() const {
  if (!segments.empty()) {
    std::string d = root;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) d = join_path(d, segments[i]);
    return d;
  }
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  auto at = r.rfind('/');
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : r.substr(0, at);
}

// Without segments, the name is the last component of the root: "/a/b/" gives "b", and "/" gives
// "".
std::string ResolvedPath::name() const {
  if (!segments.empty()) return segments.back();
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  if (r == "/") return "";
  auto at = r.rfind('/');
  return at == std::string::npos ? r : r.substr(at + 1);
}

Result<ResolvedPath> resolve_rel_path(std::string_view root, std::string_view rel) {
  std::string p(rel);
  // Backslashes become slashes first, so Windows-style separators fall under the same rule.
  for (char& c : p)
    if (c == '\\') c = '/';
  if (all_white(p)) return fail(kRelPathEmpty);
  // "C:/..." and "//host" are refused as absolute paths. The check for an empty string above
  // ensures `p[0]` exists below.
  if ((p.size() >= 3 && ascii_letter(p[0]) && p[1] == ':' && p[2] == '/') ||
      (p.size() > 2 && p[0] == '/' && p[1] == '/'))
    return fail("拒绝绝对路径: " + std::string(rel));
  // A lone leading "/" or a drive prefix without a slash, such as "C:x", is refused with the
  // rule's message.
  if (p[0] == '/' || (p.size() >= 2 && ascii_letter(p[0]) && p[1] == ':'))
    return fail(illegal_rel_path_message(rel));
  ResolvedPath out;
  out.root = std::string(root);
  out.given = std::string(rel);
  std::size_t start = 0;
  // Running to `p.size()` inclusive picks up the last segment. Empty and "." segments are dropped,
  // so "a//./b/" yields ["a","b"].
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string seg = p.substr(start, end - start);
    start = end + 1;
    if (seg.empty() || seg == ".") continue;
    // ".." climbs out; NUL would cut the name short in every system call.
    if (seg == ".." || seg.find('\0') != std::string::npos) return fail(illegal_rel_path_message(rel));
    out.segments.push_back(std::move(seg));
  }
  out.joined = out.root;
  for (const auto& s : out.segments) out.joined = join_path(out.joined, s);
  return out;
}

// An empty root stands for the current directory. A missing root without `create` counts as Ok
// with nothing walked. With `create`, the root is made by `make_dirs` and then canonicalised.
DirWalk walk_dirs_inside(const ResolvedPath& p, std::size_t count, bool create) {
  auto canon_root = real_path(p.root.empty() ? "." : p.root);
  if (!canon_root) {
    if (!create) return {};
    if (int err = make_dirs(p.root); err != 0) return {DirWalk::CreateFailed, err};
    canon_root = real_path(p.root);
    if (!canon_root) return {DirWalk::CreateFailed, errno};
  }
  std::string cur = p.root;
  for (std::size_t i = 0; i < count && i < p.segments.size(); ++i) {
    cur = join_path(cur, p.segments[i]);
    // If `mkdir` hits EEXIST on the first attempt, something appeared between the checks, so the
    // step is checked once more. A second failure returns CreateFailed.
    for (int attempt = 0;; ++attempt) {
      struct stat st {};
      if (::stat(cur.c_str(), &st) == 0) {
        auto rp = real_path(cur);
        if (!rp || !within(*canon_root, *rp)) return {DirWalk::Escapes, 0};
        // A step that exists but is not a folder fails with ENOTDIR when creating. Otherwise the
        // walk just stops there.
        if (!S_ISDIR(st.st_mode)) {
          if (create) return {DirWalk::CreateFailed, ENOTDIR};
          return {};
        }
        break;
      }
      struct stat lst {};
      // `stat` failed but `lstat` succeeded, which means a link whose target is missing.
      if (::lstat(cur.c_str(), &lst) == 0) {
        // A dangling link: never create through it.
        if (create) return {DirWalk::CreateFailed, EEXIST};
        return {};
      }
      if (!create) return {};
      if (::mkdir(cur.c_str(), 0777) == 0) break;
      if (errno != EEXIST || attempt > 0) return {DirWalk::CreateFailed, errno};
    }
  }
  return {};
}

// Only the parents are walked, never created. With `follow_target`, an existing target must also
// resolve inside the root. A target whose realpath fails, such as a missing one, passes.
DirWalk check_target_inside(const ResolvedPath& p, bool follow_target) {
  std::size_t parents = p.segments.empty() ? 0 : p.segments.size() - 1;
  DirWalk w = walk_dirs_inside(p, parents, false);
  if (w.outcome != DirWalk::Ok || !follow_target || p.segments.empty()) return w;
  auto canon_root = real_path(p.root.empty() ? "." : p.root);
  auto rp = real_path(p.joined);
  if (canon_root && rp && !within(*canon_root, *rp)) return {DirWalk::Escapes, 0};
  return {};
}

// Makes each prefix in turn: "/a/b" tries "/a" then "/a/b", skipping the empty prefix before the
// first slash. EEXIST is tolerated, and the final `stat` confirms the result is a folder.
int make_dirs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  std::string cur;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    cur = path.substr(0, end);
    i = end + 1;
    if (cur.empty()) continue;
    if (::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  }
  if (::stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace pv

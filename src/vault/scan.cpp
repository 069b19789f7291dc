// Folder probe and scan.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "common/atomic_file.hpp"
#include "common/file_time.hpp"
#include "common/json.hpp"
#include "common/file_io.hpp"
#include "common/sys_error.hpp"
#include "common/utf8_lossy.hpp"
#include "vault/frame.hpp"
#include "vault/listing.hpp"
#include "vault/registry.hpp"

namespace pv {
namespace {

// Reaching this many markdown files sets truncated and stops reading more.
constexpr std::size_t kMaxFiles = 20000;
// Caps only the dirs list. Folders past the cap are still scanned.
constexpr std::size_t kMaxDirs = 2000;
// Caps the otherFiles list, which includes the oversized markdown files.
constexpr std::size_t kMaxOtherFiles = 500;
// Markdown files larger than 8 MiB (8·1024·1024 bytes) are skipped with a warning.
constexpr std::int64_t kMaxFileSize = 8388608;

// Matches a ".md" ending, ASCII case-insensitive: "Notes.MD" matches, and so does the bare name
// ".md".
bool is_markdown_name(const std::string& name) {
  if (name.size() < 3) return false;
  auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  std::size_t n = name.size();
  return name[n - 3] == '.' && low(name[n - 2]) == 'm' && low(name[n - 1]) == 'd';
}

// Hidden folders and the folders named target or node_modules are listed as skipped and never
// entered.
bool is_skipped_dir(const std::string& name) {
  if (name.empty()) return false;
  return name[0] == '.' || name == "target" || name == "node_modules";
}

// Invalid bytes are replaced and backslashes become slashes, so names join cleanly with "/" into
// relPath.
std::string display_name(const std::string& raw) {
  std::string s = utf8_lossy(raw);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

struct VaultFile {
  std::string rel_path, content;
  std::uint64_t size;
  std::int64_t mtime;
};

struct ScanState {
  std::vector<VaultFile> files;
  std::vector<std::string> skipped_dirs, other_files, dirs, warnings;
  bool truncated = false;
};

// Walks depth-first in sorted name order. Links and entries that `lstat` could not describe are
// skipped, so the walk never leaves the root through a link. An unreadable folder adds a warning
// and the scan continues.
void scan_dir(const std::string& dir, const std::string& rel, bool is_root, ScanState& s) {
  if (s.truncated) return;
  std::vector<DirEntry> entries;
  if (int err = list_dir_sorted(dir, entries); err != 0) {
    s.warnings.push_back("目录不可读 " + rel + ": " + errno_text(err));
    return;
  }
  for (const auto& e : entries) {
    if (!e.described || e.is_link()) continue;
    const std::string child_rel = rel.empty() ? display_name(e.name) : rel + "/" + display_name(e.name);
    const std::string full = join_path(dir, e.name);
    if (e.is_dir()) {
      if (is_skipped_dir(utf8_lossy(e.name))) {
        s.skipped_dirs.push_back(child_rel);
        continue;
      }
      if (s.dirs.size() < kMaxDirs) s.dirs.push_back(child_rel);
      scan_dir(full, child_rel, false, s);
      continue;
    }
    // The marker file at the root is reported separately, not as an other file.
    if (is_root && e.name == "plumvale.json") continue;
    if (!is_markdown_name(e.name)) {
      if (s.other_files.size() < kMaxOtherFiles) s.other_files.push_back(child_rel);
      continue;
    }
    // Once truncated, later markdown files at pending levels hit this same check, and deeper
    // folders return at once.
    if (s.files.size() >= kMaxFiles) {
      s.truncated = true;
      return;
    }
    // The size checked here comes from `lstat` in the listing, taken before the file is opened.
    if (e.st.st_size > kMaxFileSize) {
      s.warnings.push_back("文件过大已跳过：" + child_rel + "（" + std::to_string(e.st.st_size) + " 字节）");
      if (s.other_files.size() < kMaxOtherFiles) s.other_files.push_back(child_rel);
      continue;
    }
    // A second `stat` supplies the size and mtime that are reported for the file.
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) {
      s.warnings.push_back("读取元信息失败 " + full + ": " + errno_text(errno));
      continue;
    }
    std::string bytes;
    if (int err = read_file_into(full, bytes); err != 0) {
      s.warnings.push_back("读取失败 " + full + ": " + errno_text(err));
      continue;
    }
    std::string_view body(bytes);
    // A UTF-8 byte order mark is dropped before decoding. Any byte that still cannot be decoded
    // adds a warning.
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    bool replaced = false;
    std::string text = utf8_lossy(body, &replaced);
    if (replaced) s.warnings.push_back("非 UTF-8 内容已按容错方式解码：" + child_rel);
    s.files.push_back(VaultFile{child_rel, std::move(text), static_cast<std::uint64_t>(st.st_size), mtime_ms(st)});
  }
}

void append_string_array(std::string& out, const std::vector<std::string>& items) {
  out.push_back('[');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(',');
    append_json_string(out, items[i]);
  }
  out.push_back(']');
}

// Returns nullopt when the file cannot be read, has a BOM, is not valid UTF-8, or is not a JSON
// object. It also returns nullopt when schemaVersion is missing, negative or fractional. An
// unsigned value keeps only its low 32 bits, so 4294967297 gives 1.
std::optional<std::uint32_t> marker_schema_version(const std::string& marker_path) {
  std::string text;
  if (read_file_into(marker_path, text) != 0) return std::nullopt;
  if (text.starts_with("\xEF\xBB\xBF") || !is_valid_utf8(text)) return std::nullopt;
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto it = doc.find("schemaVersion");
  if (it == doc.end()) return std::nullopt;
  if (it->is_number_unsigned()) return static_cast<std::uint32_t>(it->get<std::uint64_t>() & 0xFFFFFFFFu);
  return std::nullopt;
}

// Never fails, and a missing path reports `exists` false. Counts look at the top level only:
// folders are counted unless skipped, and `mdCount` counts every non-folder entry with a markdown
// name, links included. A folder counts as a vault when it has the marker or a .obsidian folder.
CommandResult vault_probe(const Args& args, const CommandContext&) {
  std::string path = path_arg(args, "path");
  Json out = Json::object();
  struct stat st {};
  bool exists = ::stat(path.c_str(), &st) == 0;
  bool is_dir = exists && S_ISDIR(st.st_mode);
  bool has_marker = false, has_obsidian = false, has_plumvale = false;
  std::uint64_t md_count = 0, dir_count = 0;
  std::optional<std::uint32_t> schema;
  if (exists && is_dir) {
    struct stat m {};
    const std::string marker = join_path(path, "plumvale.json");
    has_marker = ::stat(marker.c_str(), &m) == 0 && S_ISREG(m.st_mode);
    has_obsidian = is_existing_dir(join_path(path, ".obsidian"));
    has_plumvale = is_existing_dir(join_path(path, ".plumvale"));
    if (has_marker) schema = marker_schema_version(marker);
    std::vector<DirEntry> entries;
    if (list_dir_sorted(path, entries) == 0) {
      for (const auto& e : entries) {
        if (!e.described) continue;
        if (e.is_dir()) {
          if (!is_skipped_dir(utf8_lossy(e.name))) ++dir_count;
        } else if (is_markdown_name(e.name)) {
          ++md_count;
        }
      }
    }
  }
  out["exists"] = exists;
  out["isDir"] = is_dir;
  out["isVault"] = has_marker || has_obsidian;
  out["hasMarker"] = has_marker;
  out["hasObsidian"] = has_obsidian;
  out["hasPlumvaleDir"] = has_plumvale;
  out["mdCount"] = md_count;
  out["dirCount"] = dir_count;
  out["schemaVersion"] = schema ? Json(*schema) : Json(nullptr);
  return CommandValue{std::move(out)};
}

CommandResult vault_scan(const Args& args, const CommandContext&) {
  std::string path = path_arg(args, "path");
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail("目录不存在: " + path);
  if (!S_ISDIR(st.st_mode)) return fail("不是目录: " + path);
  ScanState s;
  scan_dir(path, "", true, s);
  // Files are sorted by their final relPath, because lossy names and joining with "/" can order
  // differently from the raw bytes listed.
  std::sort(s.files.begin(), s.files.end(),
            [](const VaultFile& a, const VaultFile& b) { return a.rel_path < b.rel_path; });
  std::optional<std::string> marker;
  const std::string marker_path = join_path(path, "plumvale.json");
  struct stat m {};
  if (::stat(marker_path.c_str(), &m) == 0 && S_ISREG(m.st_mode)) {
    std::string text;
    int err = read_file_into(marker_path, text);
    // A marker that is not valid UTF-8 is treated like a read failure (EILSEQ): it becomes a
    // warning and marker stays null.
    if (err == 0 && !is_valid_utf8(text)) err = EILSEQ;
    if (err == 0) marker = std::move(text);
    else s.warnings.push_back("标记文件读取失败: " + errno_text(err));
  }
  std::string root = path;
  std::replace(root.begin(), root.end(), '\\', '/');

  std::string out;
  // The buffer is sized ahead from the content and path sizes, plus 64 bytes per file, 256 for the
  // frame, and a sixteenth for escaping. For two files of 1000 content bytes and 10-byte paths,
  // the estimate is 2404 and the reserve 2554.
  std::size_t estimate = 256;
  for (const auto& f : s.files) estimate += f.content.size() + f.rel_path.size() + 64;
  out.reserve(estimate + estimate / 16);
  out += "{\"root\":";
  append_json_string(out, utf8_lossy(root));
  out += ",\"files\":[";
  for (std::size_t i = 0; i < s.files.size(); ++i) {
    const auto& f = s.files[i];
    if (i) out.push_back(',');
    out += "{\"relPath\":";
    append_json_string(out, f.rel_path);
    out += ",\"content\":";
    append_json_string(out, f.content);
    out += ",\"size\":" + std::to_string(f.size) + ",\"mtimeMs\":" + std::to_string(f.mtime) + "}";
  }
  out += "],\"skippedDirs\":";
  append_string_array(out, s.skipped_dirs);
  out += ",\"otherFiles\":";
  append_string_array(out, s.other_files);
  out += ",\"dirs\":";
  append_string_array(out, s.dirs);
  out += ",\"marker\":";
  if (marker) append_json_string(out, *marker);
  else out += "null";
  out += ",\"warnings\":";
  append_string_array(out, s.warnings);
  out += ",\"truncated\":";
  out += s.truncated ? "true" : "false";
  out += "}";
  // The JSON text is built by hand and returned as a RawJson value.
  return CommandValue{RawJson{std::move(out)}};
}

}  // namespace

void register_scan_commands(CommandTable& table) {
  add_blocking(table, "vault_probe", vault_probe);
  add_blocking(table, "vault_scan", vault_scan);
}

}  // namespace pv

/*
 * Reads workspace text files for the assistant, either whole or as a numbered window of lines.
 * read_file refuses folders, files over kMaxBytes and files with a NUL byte in the first kSniff
 * bytes. It then decodes leniently and prints the chosen lines with their 1-based numbers.
 */
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "agent/tools/text.hpp"
#include "agent/tools/tools.hpp"
#include "common/file_io.hpp"

namespace pv::tools {
namespace {
constexpr std::uint64_t kMaxBytes = 4194304;
constexpr std::size_t kSniff = 8000;
}  // namespace

// Reads a whole regular file; errno text on failure.
Result<std::string> read_whole_file(const fs::path& path) {
  std::string data;
  // read_file_into returns an errno value, which is turned here into its message.
  if (int err = read_file_into(path.string(), data); err != 0) return fail(system_error_text(err));
  return data;
}

bool has_nul_prefix(std::string_view bytes, std::size_t window) {
  return bytes.substr(0, window).find('\0') != std::string_view::npos;
}

ToolRun read_file(const fs::path& root, const Json& args) {
  PV_TRY(std::string path_arg, arg_str(args, "path"));
  PV_TRY(fs::path path, resolve_in_workspace(root, path_arg));
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return fail("无法读取：" + system_error_text(errno));
  if (S_ISDIR(st.st_mode)) return fail("这是一个目录，请改用 list_dir");
  // The size limit is checked on the stat size, before reading.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxBytes)
    return fail("文件过大（" + size_text(st.st_size) + "），超过 4 MB 上限；请用 grep 定位后再读片段");
  auto bytes = read_whole_file(path);
  if (!bytes.ok()) return fail("无法读取：" + bytes.error());
  if (has_nul_prefix(bytes.value(), kSniff)) return fail("这是二进制文件，无法按文本读取");
  std::string text = decode_text_lossy(bytes.value());
  auto lines = split_lines(text);
  const std::string rel = workspace_rel_path(root, path);
  const std::int64_t total = static_cast<std::int64_t>(lines.size());
  if (total == 0) {
    Json data = Json::object();
    data["path"] = rel;
    data["shownLines"] = 0u;
    data["totalLines"] = 0u;
    return ToolOutput{rel + " 是空文件", std::move(data)};
  }
  std::int64_t start = 0;
  if (auto off = arg_int(args, "offset")) start = std::min(std::max<std::int64_t>(*off, 0), total - 1);
  std::int64_t count = 600;
  if (auto lim = arg_int(args, "limit")) count = std::min<std::int64_t>(std::max<std::int64_t>(*lim, 1), 2000);
  std::int64_t end = std::min(start + count, total);
  std::string out;
  char num[32];
  for (std::int64_t i = start; i < end; ++i) {
    // Line numbers are right-aligned in five columns and followed by "| ".
    std::snprintf(num, sizeof num, "%5lld| ", static_cast<long long>(i + 1));
    out += num;
    out += lines[i];
    out += '\n';
  }
  // A footer appears only when part of the file is left out.
  if (start > 0 || end < total) {
    out += "\n（共 " + std::to_string(total) + " 行，已显示 " + std::to_string(start + 1) + "-" + std::to_string(end) +
           (end < total ? "；用 offset 参数继续读取" : "") + "）";
  }
  Json data = Json::object();
  data["from"] = static_cast<std::uint64_t>(start + 1);
  data["path"] = rel;
  data["to"] = static_cast<std::uint64_t>(end);
  data["totalLines"] = static_cast<std::uint64_t>(total);
  return ToolOutput{truncate_chars(std::move(out), kOutputCut), std::move(data)};
}

}  // namespace pv::tools

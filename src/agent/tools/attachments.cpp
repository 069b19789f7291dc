/*
 * Reads files the user attaches and writes text files under a root folder. Text attachments are
 * size-capped, refused when a NUL byte appears early, and decoded leniently; .docx files go
 * through text extraction instead. Images become base64 data URLs, with a MIME type picked from
 * the extension. The writer refuses ".." components and checks that the folders it would create
 * resolve inside the root; only then does it create them and write.
 */
#include "agent/tools/attachments.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <filesystem>

#include "agent/docx/docx_text.hpp"
#include "agent/tools/text.hpp"
#include "agent/tools/tools.hpp"

namespace pv::tools {
namespace {

constexpr std::uint64_t kTextMax = 8388608;
constexpr std::uint64_t kImageMax = 12582912;

std::string file_name(const fs::path& p) {
  // No last component (a root, or a path ending in "..") names the whole path.
  if (!p.has_filename() || p.filename() == ".." || p.filename() == ".") return path_text(p);
  return path_text(p.filename());
}

// Uses stat, so a symbolic link reports the size of its target.
Result<std::uint64_t> stat_size(const fs::path& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return fail("无法读取：" + system_error_text(errno));
  return static_cast<std::uint64_t>(st.st_size);
}

std::string mime_for(const std::string& name) {
  std::size_t dot = name.rfind('.');
  // No extension, or a name such as ".png" whose only dot is its first byte, falls back to JPEG;
  // "photo.PNG" gives image/png because the extension is lowered.
  if (dot == std::string::npos || dot == 0) return "image/jpeg";
  std::string ext = ascii_lower(name.substr(dot + 1));
  if (ext == "png") return "image/png";
  if (ext == "gif") return "image/gif";
  if (ext == "webp") return "image/webp";
  if (ext == "bmp") return "image/bmp";
  return "image/jpeg";
}

}  // namespace

Result<Json> read_text_file(const std::string& path_text_arg) {
  const fs::path path(path_text_arg);
  const std::string name = file_name(path);
  Json out = Json::object();
  out["name"] = name;
  out["path"] = path_text_arg;
  std::string lower = ascii_lower(name);
  // The .docx test runs on the lowered name, so "Report.DOCX" is extracted too. This branch
  // applies no size cap and reports 0 bytes when stat fails.
  if (lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".docx") == 0) {
    PV_TRY(std::string text, docx::docx_to_text(path));
    auto size = stat_size(path);
    out["text"] = std::move(text);
    out["bytes"] = size.ok() ? size.value() : 0;
    out["extracted"] = true;
    return out;
  }
  PV_TRY(std::uint64_t size, stat_size(path));
  // The cap is checked on the stat size before anything is read.
  if (size > kTextMax) return fail("文件过大（" + std::to_string(size) + " 字节），请先裁剪");
  auto bytes = read_whole_file(path);
  if (!bytes.ok()) return fail("无法读取：" + bytes.error());
  // A NUL byte in the first 8000 bytes marks the file as binary.
  if (has_nul_prefix(bytes.value(), 8000)) return fail("这是二进制文件，无法作为文本附件");
  out["text"] = decode_text_lossy(bytes.value());
  out["bytes"] = size;
  out["extracted"] = false;
  return out;
}

Result<Json> read_image_file(const std::string& path_text_arg) {
  const fs::path path(path_text_arg);
  const std::string name = file_name(path);
  PV_TRY(std::uint64_t size, stat_size(path));
  if (size > kImageMax) return fail("图片超过 12 MB，请先压缩");
  const std::string mime = mime_for(name);
  auto bytes = read_whole_file(path);
  if (!bytes.ok()) return fail("无法读取：" + bytes.error());
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes.value().data()), bytes.value().size());
  std::string data_url = "data:" + mime + ";base64," + b64;
  g_free(b64);
  Json out = Json::object();
  out["name"] = name;
  out["path"] = path_text_arg;
  out["dataUrl"] = std::move(data_url);
  out["bytes"] = size;
  return out;
}

Status write_text_file(const std::string& path_arg, const std::string& content, const std::string& root_arg) {
  std::error_code ec;
  const fs::path root = fs::absolute(fs::path(root_arg), ec);
  struct stat st;
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("根目录不存在：" + root_arg);
  // "\" separates components too, so "..\x" is refused like "../x".
  for (std::size_t start = 0; start <= path_arg.size();) {
    std::size_t end = path_arg.find_first_of("/\\", start);
    if (end == std::string::npos) end = path_arg.size();
    // Only a whole component equal to ".." is refused, so "a..b" passes. The loop runs until start
    // passes the size, so a trailing empty component is still visited.
    if (path_arg.compare(start, end - start, "..") == 0 && end - start == 2) return fail("路径里不允许出现 `..`");
    start = end + 1;
  }
  const fs::path path(path_arg);
  const fs::path target = path.is_absolute() ? path : root / path;
  const fs::path parent = target.parent_path();
  // A path ending in a separator has no file name and is refused here.
  if (parent.empty() || !target.has_filename()) return fail("目标路径没有父目录");
  const fs::path canon_root = fs::canonical(root, ec);
  if (ec) return fail("根目录不可用：" + ec.message());
  // The folders to create must end up inside the root: judge the deepest
  // folder that exists before creating anything.
  {
    // Example: with root /w and path new/sub/f.txt where neither folder exists, the probe climbs
    // to /w, which exists and resolves inside the root. symlink_status makes a dangling link count
    // as existing, and canonical then fails on it.
    fs::path probe = parent.lexically_normal();
    while (!fs::exists(fs::symlink_status(probe, ec)) && probe.has_parent_path() && probe.parent_path() != probe)
      probe = probe.parent_path();
    fs::path canon_probe = fs::canonical(probe, ec);
    if (ec || !path_within(canon_probe, canon_root)) return fail("目标路径超出允许的目录");
  }
  fs::create_directories(parent, ec);
  if (ec) return fail("创建目录失败：" + ec.message());
  // After creation the parent is resolved again and rechecked, and the file is written below this
  // resolved parent rather than below the given text.
  const fs::path canon_parent = fs::canonical(parent, ec);
  if (ec) return fail("目标目录不可用：" + ec.message());
  if (!path_within(canon_parent, canon_root)) return fail("目标路径超出允许的目录");
  return write_text_atomic(canon_parent / target.filename(), content);
}

}  // namespace pv::tools

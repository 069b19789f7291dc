// Save-as: writes a file at an absolute path the user picked.
#include <sys/stat.h>

#include <atomic>
#include <cerrno>

#include "common/atomic_file.hpp"
#include "common/sys_error.hpp"
#include "lib/command_areas.hpp"
#include "vault/frame.hpp"

namespace pv {
namespace {

std::atomic<std::uint64_t> g_save_counter{0};

Result<std::uint64_t> save_file_atomic(std::string path, std::string_view data) {
  // "a/b.txt/" names the file b.txt, as the path's components read.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return fail("替换目标文件失败: " + errno_text(ENOENT));
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail("目标路径是个文件夹");
  std::string dir, name;
  auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    name = path;
    // A bare file name has an empty parent part, which is not a folder.
    if (!path.empty()) return fail("目录不存在：");
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
    if (!is_existing_dir(dir)) return fail("目录不存在：" + dir);
  }
  if (name.empty()) return fail("目标路径是个文件夹");  // only "/" is left here
  // A unique, exclusively created temporary name: a file that happens to lie
  // beside the target is never truncated or removed.
  TempNaming naming{[&name](std::uint64_t n) { return "." + name + "." + std::to_string(n) + ".tmp"; },
                    &g_save_counter};
  auto failure = replace_file_atomically(dir.empty() ? "." : dir, name, data, naming);
  if (failure) {
    switch (failure->stage) {
      case AtomicStage::CreateTemp: return fail("创建临时文件失败: " + failure->system_text);
      case AtomicStage::Write: return fail("写入失败: " + failure->system_text);
      case AtomicStage::Replace:
      case AtomicStage::Exists: return fail("替换目标文件失败: " + failure->system_text);
    }
  }
  return static_cast<std::uint64_t>(data.size());
}

CommandResult save_bytes(const Args& args, const CommandContext&) {
  std::string path = path_arg(args, "path");
  Bytes bytes = args.bytes("bytes");
  PV_TRY(auto n, save_file_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  return CommandValue{Json(n)};
}

CommandResult save_text(const Args& args, const CommandContext&) {
  std::string path = path_arg(args, "path");
  std::string content = args.str("content");
  PV_TRY(auto n, save_file_atomic(path, content));
  return CommandValue{Json(n)};
}

}  // namespace

void register_files_commands(CommandTable& table) {
  add_blocking(table, "save_bytes", save_bytes, "保存任务失败: {}");
  add_blocking(table, "save_text", save_text, "保存任务失败: {}");
}

}  // namespace pv

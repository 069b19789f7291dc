#pragma once
// Small pieces every folder command shares.
#include <sys/stat.h>

#include <optional>
#include <string>

#include "common/json.hpp"
#include "lib/command.hpp"

namespace pv {

inline constexpr const char* kFolderJobFault = "后台任务失败: {}";

// Metadata, following links.
inline bool is_existing_dir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path argument; a NUL inside would silently cut the path short in every
// system call, so it is refused like any other ill-typed argument.
inline std::string path_arg(const Args& args, std::string_view key) {
  std::string p = args.str(key);
  if (p.find('\0') != std::string::npos) args.refuse(key, "a path must not contain a NUL character");
  return p;
}

inline Json opt_json(const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); }

inline void add_blocking(CommandTable& table, const char* name, CommandHandler handler,
                         const char* fault = kFolderJobFault) {
  CommandSpec command;
  command.name = name;
  command.runs = RunsOn::Blocking;
  command.handler = std::move(handler);
  command.fault_format = fault;
  table.add(std::move(command));
}

}  // namespace pv

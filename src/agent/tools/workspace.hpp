#pragma once
// Workspace rules of the agent tools: the canonical root, paths resolved and
// contained component by component (links pointing out refused), paths shown
// relative to the root, and the readers of the model's arguments.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/paths.hpp"
#include "common/result.hpp"

namespace pv::tools {

namespace fs = std::filesystem;

inline constexpr const char* kNoWorkspace = "当前会话没有配置工作区（在设置里选一个目录后再使用 Agent）";
inline constexpr const char* kOutsideWorkspace = "拒绝访问：路径不在工作区内";

// What a tool hands back on success.
struct ToolOutput {
  std::string content;
  Json data;  // an object whose keys are in byte order
};
using ToolRun = Result<ToolOutput>;

Result<fs::path> require_workspace(std::string_view workspace);
// The root joined with a relative text ("/" and "\" both separate, "." dropped,
// ".." never climbs above "/"); an absolute text unchanged. Nothing touched on disk.
fs::path join_in_workspace(const fs::path& root, std::string_view text);
Result<fs::path> resolve_in_workspace(const fs::path& root, std::string_view text);
std::string workspace_rel_path(const fs::path& root, const fs::path& path);
// Component-wise prefix test (/ws is not a prefix of /ws2).
using pv::path_within;
// Path text with invalid UTF-8 replaced.
std::string path_text(const fs::path& p);

// Error text of the system for an errno value.
std::string system_error_text(int err);

Result<std::string> arg_str(const Json& args, std::string_view key);
std::optional<std::int64_t> arg_int(const Json& args, std::string_view key);
// The JSON value true, or a text reading "true" in any ASCII case.
bool arg_flag(const Json& args, std::string_view key);
const Json* arg_member(const Json& args, std::string_view key);

}  // namespace pv::tools

#pragma once
// The native agent tools and their runner.
#include <string>
#include <string_view>

#include "agent/tools/workspace.hpp"
#include "common/json.hpp"

namespace pv::tools {

ToolRun read_file(const fs::path& root, const Json& args);
ToolRun write_file(const fs::path& root, const Json& args);
ToolRun edit_file(const fs::path& root, const Json& args);
ToolRun list_dir(const fs::path& root, const Json& args);
ToolRun glob(const fs::path& root, const Json& args);
ToolRun grep(const fs::path& root, const Json& args);
ToolRun run_shell(const fs::path& root, const Json& args);
ToolRun fetch_url(const Json& args);
ToolRun todo_write(const Json& args);

std::string glob_to_regex(std::string_view glob);
std::string html_to_text(std::string_view html);

// Replaces `target` through ".{name}.tmp-{pid}" beside it and a rename,
// keeping an existing file's permission bits.
Status write_text_atomic(const fs::path& target, std::string_view bytes);

// A whole file's bytes; the system's error text on failure.
Result<std::string> read_whole_file(const fs::path& path);
bool has_nul_prefix(std::string_view bytes, std::size_t window);

// The ToolResult record {content, isError, data, durationMs}.
Json run_tool(const std::string& name, const Json& args, const std::string& workspace);

// The WorkspaceInfo record, or the workspace failure.
Result<Json> workspace_info(const std::string& workspace);

}  // namespace pv::tools

/*
 * Runs one tool by name and wraps its outcome in a uniform JSON object with content, isError, data
 * and durationMs. dispatch routes the call, and the elapsed time is measured around it, including
 * for failures.
 */
#include <chrono>
#include <map>

#include "agent/tools/text.hpp"
#include "agent/tools/tools.hpp"

namespace pv::tools {
namespace {

// Tool data objects carry their keys in byte order.
Json sorted_object(Json data) {
  // std::map orders the keys by bytes before they are rebuilt into a fresh object.
  if (!data.is_object()) return data;
  std::map<std::string, Json> byKey;
  for (auto& [k, v] : data.items()) byKey.emplace(k, std::move(v));
  Json out = Json::object();
  for (auto& [k, v] : byKey) out[k] = std::move(v);
  return out;
}

ToolRun dispatch(const std::string& name, const Json& args, const std::string& workspace) {
  if (name == "fetch_url") return fetch_url(args);
  if (name == "todo_write") return todo_write(args);
  PV_TRY(fs::path root, require_workspace(workspace));
  if (name == "read_file") return read_file(root, args);
  if (name == "write_file") return write_file(root, args);
  if (name == "edit_file") return edit_file(root, args);
  if (name == "list_dir") return list_dir(root, args);
  if (name == "glob") return glob(root, args);
  if (name == "grep") return grep(root, args);
  if (name == "run_shell") return run_shell(root, args);
  return fail("未知工具：`" + name + "`");
}

bool runner_cuts(const std::string& name) {
  // Output of these tools is cut to kOutputCut here; read_file, list_dir, grep and fetch_url cut
  // their own output.
  return name == "write_file" || name == "edit_file" || name == "glob" || name == "todo_write";
}

}  // namespace

Json run_tool(const std::string& name, const Json& args, const std::string& workspace) {
  const auto started = std::chrono::steady_clock::now();
  ToolRun r = dispatch(name, args, workspace);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  Json result = Json::object();
  if (r.ok()) {
    ToolOutput& o = r.value();
    result["content"] = runner_cuts(name) ? truncate_chars(std::move(o.content), kOutputCut) : std::move(o.content);
    result["isError"] = false;
    result["data"] = sorted_object(std::move(o.data));
  } else {
    result["content"] = r.error();
    result["isError"] = true;
    // A failed tool carries null data.
    result["data"] = nullptr;
  }
  result["durationMs"] = static_cast<std::int64_t>(ms.count());
  return result;
}

}  // namespace pv::tools

// Commands of the assistant's chat client: streams, HTTP, tools, files, audit.
#include "agent/commands/client_audit.hpp"
#include "agent/net/chat_stream.hpp"
#include "agent/net/http_get.hpp"
#include "agent/tools/attachments.hpp"
#include "agent/tools/tools.hpp"
#include "lib/app_state.hpp"
#include "lib/command_areas.hpp"
#include "lib/executors.hpp"

#include <thread>

namespace pv {
namespace {

// The caller's headers in the order they were sent; every value must be text.
net::HeaderList header_list(const Args& args) {
  (void)args.opt_str_map("headers");  // refuses values that are not text
  // opt_str_map serves only as a check that every value is text, and its result is dropped; the
  // list is built from the raw value and stays empty unless headers is an object.
  net::HeaderList out;
  Json v = args.opt_value("headers");
  if (v.is_object())
    for (auto& [k, val] : v.items()) out.emplace_back(k, val.get<std::string>());
  return out;
}

// Passes a failure through unchanged; otherwise wraps the value as the command's answer.
CommandResult json_result(Result<Json> r) {
  if (!r.ok()) return r.failure();
  return CommandValue(std::move(r).value());
}

}  // namespace

void register_agent_client_commands(CommandTable& table) {
  table.add({.name = "cancel_stream",
             .runs = RunsOn::Window,
             .needs_state = true,
             .handler = [](const Args& args, const CommandContext& ctx) -> CommandResult {
               const std::string id = args.str("streamId");
               // Answers null as soon as cancel returns; the handler does not report whether a
               // stream with that id existed.
               ctx.app().streams->cancel(id);
               return CommandValue(Json(nullptr));
             }});

  table.add({.name = "chat_stream",
             .runs = RunsOn::Task,
             .needs_state = true,
             .handler = [](const Args& args, const CommandContext& ctx) -> CommandResult {
               // The request carries the id, URL, header list and body; the body is optional and
               // passed on as given.
               net::ChatRequest req;
               req.stream_id = args.str("streamId");
               req.url = args.str("url");
               req.headers = header_list(args);
               req.body = args.opt_value("body");
               Executors* executors = ctx.executors;
               // A stream waits on the network for minutes: it runs on the
               // blocking pool so that it never starves the task pool.
               auto spawn = [executors](std::function<void()> fn) {
                 // With no executors in the context, the stream runs on a detached thread of its
                 // own instead of the blocking pool.
                 if (executors) executors->post_blocking(std::move(fn));
                 else std::thread(std::move(fn)).detach();
               };
               // Answers null as soon as the stream is started; the stream's lines and its end
               // reach the caller later through ctx.events.
               net::start_chat_stream(std::move(req), ctx.app().client, ctx.app().streams, ctx.events, spawn);
               return CommandValue(Json(nullptr));
             }});

  table.add({.name = "http_get",
             .runs = RunsOn::Blocking,
             .needs_state = true,
             .handler = [](const Args& args, const CommandContext& ctx) -> CommandResult {
               const std::string url = args.str("url");
               net::HeaderList headers = header_list(args);
               // Runs on the blocking pool with the shared client from the app state; a failed
               // request becomes the command's failure.
               return json_result(net::http_get(*ctx.app().client, url, headers));
             }});

  table.add({.name = "run_tool",
             .runs = RunsOn::Blocking,
             .handler = [](const Args& args, const CommandContext&) -> CommandResult {
               const std::string name = args.str("name");
               Json tool_args = args.opt_value("args");
               const std::string workspace = args.str("workspace");
               // The tool's answer is returned as a value, so a tool's own error travels inside it
               // rather than as a command failure; workspace is required.
               return CommandValue(tools::run_tool(name, tool_args, workspace));
             }});

  table.add({.name = "workspace_info",
             .runs = RunsOn::Window,
             .handler = [](const Args& args, const CommandContext&) -> CommandResult {
               const std::string workspace = args.str("workspace");
               // Unlike the file commands, it runs as RunsOn::Window and needs no app state.
               return json_result(tools::workspace_info(workspace));
             }});

  table.add({.name = "read_text_file",
             .runs = RunsOn::Blocking,
             .handler = [](const Args& args, const CommandContext&) -> CommandResult {
               const std::string path = args.str("path");
               return json_result(tools::read_text_file(path));
             }});

  table.add({.name = "read_image_file",
             .runs = RunsOn::Blocking,
             .handler = [](const Args& args, const CommandContext&) -> CommandResult {
               const std::string path = args.str("path");
               return json_result(tools::read_image_file(path));
             }});

  table.add({.name = "write_text_file",
             .runs = RunsOn::Blocking,
             .handler = [](const Args& args, const CommandContext&) -> CommandResult {
               const std::string path = args.str("path");
               const std::string content = args.str("content");
               const std::string root = args.str("root");
               // root is passed along with the path; any failure from the write is returned as is,
               // and success answers null.
               auto s = tools::write_text_file(path, content, root);
               if (!s.ok()) return s.failure();
               return CommandValue(Json(nullptr));
             }});

  table.add({.name = "audit_tool_call",
             .runs = RunsOn::Blocking,
             .needs_state = true,
             .handler = [](const Args& args, const CommandContext& ctx) -> CommandResult {
               const std::string conversation = args.str("conversationId");
               const std::string tool = args.str("tool");
               // The tool's arguments arrive as text and are stored as given; ok and durationMs
               // must be a boolean and an integer.
               const std::string tool_args = args.str("args");
               const bool ok = args.boolean("ok");
               const std::int64_t duration = args.integer("durationMs");
               // Writes through the app state's database; a failed insert becomes the command's
               // failure.
               auto s = insert_tool_audit(*ctx.app().db, conversation, tool, tool_args, ok, duration);
               if (!s.ok()) return s.failure();
               return CommandValue(Json(nullptr));
             }});
}

}  // namespace pv

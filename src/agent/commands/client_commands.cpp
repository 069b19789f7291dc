#include "lib/app_state.hpp"
#include "lib/command_areas.hpp"

namespace pv {

void register_agent_client_commands(CommandTable& table) {
  table.add({.name = "cancel_stream",
             .runs = RunsOn::Window,
             .needs_state = true,
             .handler = [](const Args& args, const CommandContext& ctx) -> CommandResult {
               const std::string id = args.str("streamId");
               ctx.app().streams->cancel(id);
               return CommandValue(Json(nullptr));
             }});
}

}  // namespace pv

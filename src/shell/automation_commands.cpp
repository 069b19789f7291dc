#include "shell/automation_commands.hpp"

#include "lib/events.hpp"

namespace pv::shell {

void register_automation_commands(CommandTable& table) {
  // Emits `count` events named `event` with payload {"seq": i} from a worker thread.
  table.add({.name = "e2e_emit_events",
             .runs = RunsOn::Task,
             .handler = [](const Args& args, const CommandContext& ctx) -> CommandResult {
               const std::string event = args.str("event");
               const std::int64_t count = args.integer("count");
               for (std::int64_t i = 0; i < count; ++i) ctx.events->emit(event, Json{{"seq", i}});
               return CommandValue(Json(count));
             }});
}

}  // namespace pv::shell

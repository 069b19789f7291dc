#include "lib/app_state.hpp"
#include "lib/command_areas.hpp"
#include "lib/config.hpp"

namespace pv {

void register_agent_store_commands(CommandTable& table) {
  table.add({.name = "app_info",
             .runs = RunsOn::Task,
             .needs_state = true,
             .handler = [](const Args&, const CommandContext& ctx) -> CommandResult {
               const AppState& st = ctx.app();
               Json info = Json::object();
               info["version"] = std::string(config::kVersion);
               info["dataDir"] = st.data_dir.string();
               info["dbPath"] = st.db_path().string();
               return CommandValue(std::move(info));
             }});
}

}  // namespace pv

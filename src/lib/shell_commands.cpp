#include "lib/command_areas.hpp"

namespace pv {

// Window background, links and credential-store commands.
void register_shell_commands(CommandTable&) {}

}  // namespace pv

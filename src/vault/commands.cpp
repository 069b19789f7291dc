#include "lib/command_areas.hpp"

namespace pv {

void register_vault_commands(CommandTable&) {}

}  // namespace pv

#include "lib/command_areas.hpp"

namespace pv {

void register_files_commands(CommandTable&) {}

}  // namespace pv

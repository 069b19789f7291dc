#include "lib/command_areas.hpp"

namespace pv {

void register_journal_commands(CommandTable&) {}

}  // namespace pv

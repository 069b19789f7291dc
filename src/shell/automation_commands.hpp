#pragma once
#include "lib/command.hpp"

namespace pv::shell {
// Probe commands of the test build only (never registered in the shipped program).
void register_automation_commands(CommandTable& table);
}  // namespace pv::shell

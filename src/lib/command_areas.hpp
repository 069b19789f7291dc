#pragma once
// Each area registers its own commands; this list names the areas.
#include "lib/command.hpp"

namespace pv {

void register_shell_commands(CommandTable&);         // src/lib: window background, links, credentials
void register_vault_commands(CommandTable&);         // src/vault
void register_journal_commands(CommandTable&);       // src/journal
void register_files_commands(CommandTable&);         // src/files: save-as
void register_agent_store_commands(CommandTable&);   // src/agent/commands: conversation store
void register_agent_client_commands(CommandTable&);  // src/agent/commands: streams, HTTP, tools

inline constexpr void (*kCommandAreas[])(CommandTable&) = {
    register_shell_commands,       register_vault_commands,       register_journal_commands,
    register_files_commands,       register_agent_store_commands, register_agent_client_commands,
};

}  // namespace pv

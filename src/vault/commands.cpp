/*
 * Registers every vault command group into one table by calling each area's registration function
 * in turn.
 */
#include "lib/command_areas.hpp"
#include "vault/registry.hpp"

namespace pv {

void register_vault_commands(CommandTable& table) {
  register_scan_commands(table);
  register_write_commands(table);
  register_file_commands(table);
  register_trash_commands(table);
  register_download_commands(table);
}

}  // namespace pv

#pragma once
// The folder commands, registered by topic.
#include "lib/command.hpp"

namespace pv {

void register_write_commands(CommandTable&);     // write.cpp
void register_scan_commands(CommandTable&);      // scan.cpp
void register_file_commands(CommandTable&);      // file_ops.cpp
void register_trash_commands(CommandTable&);     // trash.cpp
void register_download_commands(CommandTable&);  // download.cpp

}  // namespace pv

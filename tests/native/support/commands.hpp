#pragma once
// Runs one command of the program's table on the calling thread, the way the
// dispatcher runs it, without application state.
#include <stdexcept>
#include <string>

#include "common/json.hpp"
#include "lib/command.hpp"
#include "lib/dispatcher.hpp"

namespace pv::test {

inline const CommandTable& command_table() {
  static const CommandTable table = build_command_table();
  return table;
}

inline CallAnswer run_command(const std::string& name, const Json& args, WindowPort* window = nullptr) {
  const CommandSpec* spec = command_table().find(name);
  if (!spec) return {false, Dispatcher::unknown_command_message(name)};
  CommandContext ctx;
  ctx.window = window;
  return Dispatcher::run(*spec, args, ctx);
}

}  // namespace pv::test

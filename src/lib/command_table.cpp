/*
 * Stores each command spec by name behind a unique_ptr, so pointers returned by find stay valid as
 * the map grows. build_command_table fills one table by running every area registrar in list
 * order, so a name registered by two areas aborts start-up.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "lib/command.hpp"
#include "lib/command_areas.hpp"

namespace pv {

void CommandTable::add(CommandSpec spec) {
  // The name is copied first because spec is moved into the map entry on the next line.
  std::string name = spec.name;
  auto [it, inserted] = specs_.emplace(name, std::make_unique<CommandSpec>(std::move(spec)));
  if (!inserted) {
    std::fprintf(stderr, "command registered twice: %s\n", name.c_str());
    std::abort();
  }
}

const CommandSpec* CommandTable::find(std::string_view name) const {
  auto it = specs_.find(std::string(name));
  return it == specs_.end() ? nullptr : it->second.get();
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(specs_.size());
  for (const auto& [name, spec] : specs_) out.push_back(name);
  // Sorted because the iteration order of an unordered_map is unspecified.
  std::sort(out.begin(), out.end());
  return out;
}

CommandTable build_command_table() {
  CommandTable table;
  for (auto* register_area : kCommandAreas) register_area(table);
  return table;
}

}  // namespace pv

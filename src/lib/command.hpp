#pragma once
// One command of the bridge: its name, where it runs, what the shell must
// supply, and its handler. Areas register their commands into the table;
// the dispatcher is a lookup, never a chain of branches.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "lib/args.hpp"

namespace pv {

struct AppState;
class EventSink;
class WindowPort;
class Executors;

enum class RunsOn {
  Window,    // one at a time, in call order (a serial executor, never the GTK loop)
  Task,      // the task pool
  Blocking,  // the pool for blocking file work
};

// A command's answer value: a JSON value, or text already written by a
// writer that fixes every byte.
using CommandValue = std::variant<Json, RawJson>;
using CommandResult = Result<CommandValue>;

struct CommandContext {
  const AppState* state = nullptr;   // set when the command declares it
  EventSink* events = nullptr;       // the application handle's event emitter
  WindowPort* window = nullptr;      // the calling window, when there is one
  Executors* executors = nullptr;

  const AppState& app() const { return *state; }
};

using CommandHandler = std::function<CommandResult(const Args&, const CommandContext&)>;

struct CommandSpec {
  std::string name;
  RunsOn runs = RunsOn::Task;
  bool needs_window = false;
  bool needs_state = false;
  CommandHandler handler;
  // Message for an unexpected fault inside the work; "{}" takes the cause.
  std::string fault_format = "内部错误：{}";
};

class CommandTable {
 public:
  // Registering a name twice is a programming error and aborts.
  void add(CommandSpec spec);
  const CommandSpec* find(std::string_view name) const;
  std::vector<std::string> names() const;
  std::size_t size() const { return specs_.size(); }

 private:
  std::unordered_map<std::string, std::unique_ptr<CommandSpec>> specs_;
};

// The table of every command of the program.
CommandTable build_command_table();

}  // namespace pv

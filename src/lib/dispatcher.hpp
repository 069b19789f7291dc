#pragma once
// Routes one bridge call to its command and answers it exactly once,
// whatever happens: unknown names are left to the caller (the shell refuses
// them), refusals, failures and faults become one message string.
#include <functional>
#include <string>

#include "common/json.hpp"
#include "lib/command.hpp"

namespace pv {

struct CallAnswer {
  bool ok;
  std::string json;  // ok: the value as JSON text; else the message
};

using AnswerFn = std::function<void(CallAnswer)>;

struct DispatchEnv {
  const CommandTable* table = nullptr;
  Executors* executors = nullptr;
  const AppState* state = nullptr;  // null until registered
  EventSink* events = nullptr;
};

class Dispatcher {
 public:
  explicit Dispatcher(DispatchEnv env) : env_(env) {}

  // False when the name is not a command; the call is then not answered here.
  // Otherwise `answer` is called once, on a worker thread.
  bool dispatch(const std::string& name, Json args, WindowPort* window, AnswerFn answer) const;

  // Runs a command on the calling thread (tests and the headless runner's core).
  static CallAnswer run(const CommandSpec& spec, const Json& args, const CommandContext& ctx);

  static std::string unknown_command_message(const std::string& name);

 private:
  DispatchEnv env_;
};

}  // namespace pv

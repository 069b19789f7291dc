#pragma once
// Everything that serves commands, without a window: the command table, the
// pools, the state and the dispatcher. The shell and the headless runner each
// own one.
#include <memory>

#include "lib/app_state.hpp"
#include "lib/command.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/executors.hpp"

namespace pv {

class Host {
 public:
  // `extra` adds commands of a particular build (the test build's probes).
  Host(std::unique_ptr<AppState> state, EventSink& events, void (*extra)(CommandTable&) = nullptr)
      : table_(build_table(extra)),
        state_(std::move(state)),
        dispatcher_(DispatchEnv{&table_, &executors_, state_.get(), &events}) {}

  const Dispatcher& dispatcher() const { return dispatcher_; }
  const CommandTable& table() const { return table_; }
  const AppState* state() const { return state_.get(); }
  Executors& executors() { return executors_; }

 private:
  static CommandTable build_table(void (*extra)(CommandTable&)) {
    CommandTable table = build_command_table();
    if (extra) extra(table);
    return table;
  }

  CommandTable table_;
  Executors executors_;
  std::unique_ptr<AppState> state_;
  Dispatcher dispatcher_;
};

}  // namespace pv

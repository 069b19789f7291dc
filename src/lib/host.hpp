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
  Host(std::unique_ptr<AppState> state, EventSink& events)
      : table_(build_command_table()),
        state_(std::move(state)),
        dispatcher_(DispatchEnv{&table_, &executors_, state_.get(), &events}) {}

  const Dispatcher& dispatcher() const { return dispatcher_; }
  const CommandTable& table() const { return table_; }
  const AppState* state() const { return state_.get(); }
  Executors& executors() { return executors_; }

 private:
  CommandTable table_;
  Executors executors_;
  std::unique_ptr<AppState> state_;
  Dispatcher dispatcher_;
};

}  // namespace pv

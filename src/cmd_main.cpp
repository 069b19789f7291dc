// plumvale-cmd: runs one command through the program's dispatcher without a
// window and prints its answer. For tests and scripts.
//
//   plumvale-cmd [--data-dir DIR] NAME ['JSON-ARGS']
//
// Prints the JSON answer and exits 0, or prints the message and exits 1.
#include <future>
#include <iostream>
#include <string>

#include "common/json.hpp"
#include "lib/host.hpp"
#include "lib/setup.hpp"

namespace {

// Events have no page here; each is printed to the error stream as one line.
class StderrEventSink final : public pv::EventSink {
 public:
  void emit(const std::string& event, pv::Json payload) override {
    std::cerr << "event " << event << " " << pv::to_json_text(payload) << "\n";
  }
};

int usage() {
  std::cerr << "usage: plumvale-cmd [--data-dir DIR] NAME ['JSON-ARGS']\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path data_dir;
  int i = 1;
  if (i < argc && std::string(argv[i]) == "--data-dir") {
    if (i + 1 >= argc) return usage();
    data_dir = argv[i + 1];
    i += 2;
  }
  if (i >= argc) return usage();
  const std::string name = argv[i++];
  const std::string args_text = i < argc ? argv[i] : "{}";
  if (data_dir.empty()) data_dir = pv::resolve_data_dir();

  auto args = pv::parse_json(args_text);
  if (!args.ok()) {
    std::cout << "invalid JSON arguments: " << args.error() << "\n";
    return 1;
  }
  // The repair line goes to the error stream so that standard output is the answer alone.
  auto state = pv::build_app_state(data_dir, std::cerr);
  if (!state.ok()) {
    std::cerr << state.error() << "\n";
    return 1;
  }
  StderrEventSink events;
  pv::Host host(std::move(state).value(), events);

  std::promise<pv::CallAnswer> answered;
  auto future = answered.get_future();
  if (!host.dispatcher().dispatch(name, std::move(args).value(), nullptr,
                                  [&answered](pv::CallAnswer a) { answered.set_value(std::move(a)); })) {
    std::cout << pv::Dispatcher::unknown_command_message(name) << "\n";
    return 1;
  }
  pv::CallAnswer answer = future.get();
  std::cout << answer.json << "\n";
  std::cout.flush();
  host.executors().join();
  return answer.ok ? 0 : 1;
}

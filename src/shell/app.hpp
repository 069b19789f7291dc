#pragma once

namespace pv::shell {
// Starts the program: window, setup, event loop. Returns the exit status.
int run();
}  // namespace pv::shell

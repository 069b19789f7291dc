/*
 * Reads the system wall clock as whole milliseconds since the Unix epoch, returning 0 for
 * pre-epoch readings.
 */
#include "common/time.hpp"

#include <chrono>

namespace pv {
std::uint64_t now_ms() {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(since).count());
}
}  // namespace pv

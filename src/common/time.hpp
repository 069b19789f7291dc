#pragma once
#include <cstdint>

namespace pv {
// Milliseconds since the Unix epoch; 0 when the clock reads earlier.
std::uint64_t now_ms();
}  // namespace pv

#pragma once
// The system's description of a failed call, as it fills message placeholders.
#include <cstring>
#include <string>

namespace pv {

inline std::string errno_text(int err) {
  char buf[256];
  const char* s = strerror_r(err, buf, sizeof buf);  // GNU form
  return std::string(s) + " (os error " + std::to_string(err) + ")";
}

}  // namespace pv

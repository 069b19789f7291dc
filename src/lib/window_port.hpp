#pragma once
// What commands may do to the calling window. The shell implements it over
// GTK; calls may come from any thread and are marshalled by the shell.
#include <cstdint>

#include "common/result.hpp"

namespace pv {

struct Rgba {
  std::uint8_t r, g, b, a;
};

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  // Sets the window's background colour, then (only if that worked) the web view's.
  virtual Status set_background(Rgba colour) = 0;
};

}  // namespace pv

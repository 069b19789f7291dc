#pragma once
// The window background commands on Linux: there is no blur backdrop, so
// the window is only ever painted with the opaque paper colours.
#include "lib/window_port.hpp"

namespace pv {

bool blur_supported();
// Never applies a backdrop: answers false and changes nothing.
bool init_blur(WindowPort& window, bool enabled, bool is_dark);
// Off: paints the dark or light opaque colour. Always answers false.
bool update_blur_effect(WindowPort& window, bool enabled, bool is_dark);

}  // namespace pv

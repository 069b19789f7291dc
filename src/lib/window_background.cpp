/*
 * Answers the blur commands on Linux: blur is never available, and turning it off paints the
 * opaque paper colour.
 */
#include "lib/window_background.hpp"

#include "lib/config.hpp"

namespace pv {

bool blur_supported() { return false; }

bool init_blur(WindowPort&, bool, bool) { return false; }

bool update_blur_effect(WindowPort& window, bool enabled, bool is_dark) {
  // The Status from set_background is discarded.
  if (!enabled) (void)window.set_background(is_dark ? config::kPaperDark : config::kPaperLight);
  return false;
}

}  // namespace pv

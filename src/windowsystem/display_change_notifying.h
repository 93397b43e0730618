#pragma once

// Tells when the displays may have changed: one connected or disconnected, moved, resized or
// given another resolution. The window server's screen-parameter notifications on macOS, RandR's
// on X11; the display monitor debounces them and reads the displays again.

#include <functional>

namespace stowmere {

class DisplayChangeNotifying {
 public:
  virtual ~DisplayChangeNotifying() = default;
  // Calls `changed` on the main loop after every change from now on, until `stop`. Starting
  // again replaces the handler.
  virtual void start(std::function<void()> changed) = 0;
  virtual void stop() = 0;
};

}  // namespace stowmere

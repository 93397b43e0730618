#pragma once

// ScreenReading over the RandR monitors: the same displays, in the same order and with the same
// UUIDs as the window system reads; the visible frame is the work area the window manager
// leaves free of panels, within the monitor.

#include "platform/screens.h"
#include "windowsystem/x11/x11_connection.h"

namespace stowmere::x11 {

class X11Screens final : public ScreenReading {
 public:
  explicit X11Screens(X11Connection& connection) : connection_(connection) {}
  // Empty when the monitors can't be read.
  std::vector<ScreenDescription> screens() override;
  bool displaysHaveSeparateSpaces() override { return true; }

 private:
  X11Connection& connection_;
};

}  // namespace stowmere::x11

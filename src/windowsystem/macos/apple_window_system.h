#pragma once

#include "platform/clock.h"
#include "windowsystem/window_system_backend.h"

namespace stowmere {

// The macOS window system over this Mac's own services: the window server's private functions as
// loaded once for the process, Core Graphics, AppKit and the accessibility interface, the screen
// parameters' notification (Apple only). Fails as `connectMacOS` does.
WindowSystemBackend connectAppleWindowSystem(Clock& clock);

}  // namespace stowmere

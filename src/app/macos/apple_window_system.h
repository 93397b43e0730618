#pragma once

#include "app/window_system_backends.h"

namespace stowmere {

// The macOS window system over this Mac's own services: the window server's private functions as
// loaded once for the process, Core Graphics, AppKit and the accessibility interface (Apple only).
// Fails as `connectMacOS` does.
WindowSystemBackend connectAppleWindowSystem(const BackendEnvironment& environment);

}  // namespace stowmere

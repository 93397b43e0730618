#pragma once

// The X11 window system as a backend: `--window-system x11`, or chosen when DISPLAY is set. Needs
// an EWMH window manager (for desktops, the client list and frame extents) and RandR 1.5.

#include <string>

#include "platform/clock.h"
#include "platform/descriptor_watching.h"
#include "windowsystem/window_system_backend.h"

namespace stowmere {

// Connects to `display` ("" for $DISPLAY); WindowSystemUnavailableError when it can't be opened.
// With `descriptors` (the main loop) the backend announces display changes; without, it has no
// display-change news.
WindowSystemBackend connectX11(const std::string& display, Clock& clock,
                               DescriptorWatching* descriptors);

}  // namespace stowmere

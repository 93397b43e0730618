#pragma once

// The X11 window system as a backend: `--window-system x11`, or chosen when DISPLAY is set. Needs
// an EWMH window manager (for desktops, the client list and frame extents) and RandR 1.5.

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/descriptor_watching.h"
#include "platform/environment.h"
#include "platform/workspace_events.h"
#include "windowsystem/window_system_backend.h"

namespace stowmere {

// What the X11 backend takes from the machine besides the X display.
struct X11BackendServices {
  Clock& clock;
  // Where desktop entries are found and how applications are started.
  EnvironmentLookup environment;
  // The main loop: with it the backend announces display changes; without, it has no
  // display-change news.
  DescriptorWatching* descriptors = nullptr;
  // The session's wake and unlock news (logind), kept by the backend; null where there is none.
  std::unique_ptr<WorkspaceEventNotifying> sessionEvents;
};

// Connects to `display` ("" for $DISPLAY); WindowSystemUnavailableError when it can't be opened.
WindowSystemBackend connectX11(const std::string& display, X11BackendServices services);

}  // namespace stowmere

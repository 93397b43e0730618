#pragma once

// The EWMH desktops: how many there are, which one is shown, and the work area the window
// manager leaves free of panels.

#include <cstdint>
#include <optional>

#include "model/profile.h"
#include "windowsystem/x11/x11_connection.h"

namespace stowmere::x11 {

struct DesktopState {
  std::int64_t count = 0;
  std::int64_t current = 0;
};

// Fails with “Desktop information couldn’t be read.” when no EWMH window manager publishes them.
DesktopState readDesktops(X11Connection& connection);

// The desktop count alone; nothing when it can't be read.
std::optional<std::int64_t> readDesktopCount(X11Connection& connection);

// `_NET_WORKAREA` of `desktop` in root coordinates; nothing when the window manager has none.
std::optional<WindowFrame> readWorkarea(X11Connection& connection, std::int64_t desktop);

}  // namespace stowmere::x11

#pragma once

// Which window manager runs, as it names itself: EWMH's check window (the window the root
// window's `_NET_SUPPORTING_WM_CHECK` names, and which names itself in the same property) carries
// the window manager's `_NET_WM_NAME` ("Openbox", "KWin", "i3").

#include <optional>
#include <string>

#include "windowsystem/x11/x11_connection.h"

namespace stowmere::x11 {

// Nothing when no EWMH window manager runs: no check window, or one left behind by a window
// manager that has gone (it no longer names itself), or one without a name.
std::optional<std::string> readWindowManagerName(X11Connection& connection);

}  // namespace stowmere::x11

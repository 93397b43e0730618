#pragma once

// The window manager that places the windows, on window systems where it is a program of its own
// (X11), and what it keeps Stowmere from doing. Window managers that tile (i3) decide where a
// tiled window goes and how big it is, and ignore every request to move or size it.

#include <optional>
#include <string>

namespace stowmere {

struct WindowManagerDescription {
  std::optional<std::string> name;  // as it names itself: "Openbox", "KWin", "i3"
  // What it keeps Stowmere from doing, as a sentence for the user; nothing when it places windows
  // where Stowmere asks.
  std::optional<std::string> limitation;
  friend bool operator==(const WindowManagerDescription&,
                         const WindowManagerDescription&) = default;
};

// The window manager that names itself `name`. Known tiling window managers come with their
// limitation: i3 (measured under Xvfb: it ignores moves and sizes of tiled windows and places
// floating ones where asked).
WindowManagerDescription describeWindowManager(const std::optional<std::string>& name);

}  // namespace stowmere

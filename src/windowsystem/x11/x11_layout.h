#pragma once

// The arithmetic of the X11 backend, kept free of X so it can be tested without a server: how a
// client window's geometry becomes the frame a user sees and back, how EWMH desktops become
// Spaces, which display a window is on, and what kind of window a window type describes.
//
// Coordinates. X places everything on the root window, origin at its top-left. Stowmere's frames
// are global coordinates with the origin at the main display's top-left, as on every system it
// runs on; `origin` is the main display's top-left in root coordinates, subtracted on reading and
// added on setting.
//
// Frames. The window manager draws a frame (title bar, borders) around each client window and
// reports its thickness in `_NET_FRAME_EXTENTS`. The frame a user sees is the client's root
// position minus the left and top extents, and the client's size plus the extents on both sides.
// `clientOfFrame` is its exact inverse.
//
// Spaces. EWMH desktops are shared by all monitors: switching desktop switches every monitor.
// Stowmere presents desktop d on display k as a Space of its own, so every display has the same
// number of Desktops. A Space's id is `displayId * 1000 + d + 1` (the display id is the RandR
// monitor's name atom, stable while the X server runs), so ids are unique, never 0, and decode
// back into (display, desktop). Space indices count across the displays in display order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/profile.h"
#include "model/snapshot.h"

namespace stowmere::x11 {

struct Point {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// `_NET_FRAME_EXTENTS`: the frame's thickness on each side.
struct FrameExtents {
  std::int64_t left = 0, right = 0, top = 0, bottom = 0;
  friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

// A client window's inside: root position and size, as the X server reports them.
struct ClientGeometry {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ClientGeometry&, const ClientGeometry&) = default;
};

WindowFrame frameOfClient(const ClientGeometry& client, const FrameExtents& extents, Point origin);
ClientGeometry clientOfFrame(const WindowFrame& frame, const FrameExtents& extents, Point origin);

// What `_NET_MOVERESIZE_WINDOW` with north-west gravity takes: the frame's top-left in root
// coordinates (the window manager places its frame there) and the client's size.
struct MoveResize {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const MoveResize&, const MoveResize&) = default;
};
MoveResize moveResizeFor(const WindowFrame& frame, const FrameExtents& extents, Point origin);

// ---- Spaces ----

inline constexpr std::int64_t desktopsPerDisplay = 1000;

struct SpaceAddress {
  std::uint32_t displayId = 0;
  std::int64_t desktop = 0;  // 0-based EWMH desktop number
  friend bool operator==(const SpaceAddress&, const SpaceAddress&) = default;
};

std::int64_t spaceIdOf(SpaceAddress address);
// Nothing for an id no display and desktop can have.
std::optional<SpaceAddress> spaceAddressOf(std::int64_t spaceId);

// The Spaces of `displays` (taken in index order): `desktopCount` each, the current desktop the
// visible and focused one on every display.
std::vector<ManagedSpace> spacesOfDisplays(const std::vector<DisplayDescriptor>& displays,
                                           std::int64_t desktopCount, std::int64_t currentDesktop);

// ---- Displays ----

// The display a frame is on: the one under its centre, else the one it overlaps most, else the
// main display. Nothing only when there are no displays.
std::optional<DisplayDescriptor> displayOfFrame(const WindowFrame& frame,
                                                const std::vector<DisplayDescriptor>& displays);

// `frame` moved to the same place relative to `to` as it has relative to `from`.
WindowFrame movedBetweenDisplays(const WindowFrame& frame, const WindowFrame& from,
                                 const WindowFrame& to);

WindowFrame intersection(const WindowFrame& a, const WindowFrame& b);

// ---- Window kinds ----

// `_NET_WM_WINDOW_TYPE` values that matter here; `other` for any the backend doesn't know.
enum class WindowType { normal, dialog, utility, toolbar, menu, splash, dock, desktop, other };

struct WindowRole {
  std::string role;
  std::string subrole;
  bool rootWindow = true;
  // False for the desktop shell's own windows (panels, the desktop background), which are no
  // application's windows and are left out of readings.
  bool listed = true;
  friend bool operator==(const WindowRole&, const WindowRole&) = default;
};

// Ordinary windows are standard windows; dialogs and transient windows without a type (EWMH
// reads those as dialogs) are dialogs; utility, toolbar and menu windows float; splash screens
// and unknown types are of an unknown subrole. A window transient for another is not a root
// window. The first type the window lists that is known decides, as EWMH says.
WindowRole roleOf(const std::vector<WindowType>& types, bool transient);

}  // namespace stowmere::x11

/*
 * Pure arithmetic for the X11 backend, with no X requests. It converts between a client's root
 * geometry and the frame in global coordinates, and packs (display, desktop) pairs into Space ids
 * and back. It also builds Space lists, chooses a display for a frame, and maps EWMH window types
 * to roles. clientOfFrame undoes frameOfClient, and spacesOfDisplays builds ids with spaceIdOf so
 * that spaceAddressOf can decode them.
 */
#include "windowsystem/x11/x11_layout.h"

#include <algorithm>
#include <fmt/format.h>

namespace stowmere::x11 {

WindowFrame frameOfClient(const ClientGeometry& client, const FrameExtents& extents, Point origin) {
  // Example: a client at root (110, 130), 800x600, with extents left 10, right 10, top 30, bottom
  // 0 and origin (100, 100) gives the frame (0, 0, 820, 630).
  return {static_cast<double>(client.x - extents.left - origin.x),
          static_cast<double>(client.y - extents.top - origin.y),
          static_cast<double>(client.width + extents.left + extents.right),
          static_cast<double>(client.height + extents.top + extents.bottom)};
}

ClientGeometry clientOfFrame(const WindowFrame& frame, const FrameExtents& extents, Point origin) {
  // Frame values are truncated toward zero before the extents and origin are added back. The frame
  // above maps back to client (110, 130, 800, 600).
  const auto x = static_cast<std::int64_t>(frame.x), y = static_cast<std::int64_t>(frame.y);
  const auto w = static_cast<std::int64_t>(frame.w), h = static_cast<std::int64_t>(frame.h);
  return {x + extents.left + origin.x, y + extents.top + origin.y, w - extents.left - extents.right,
          h - extents.top - extents.bottom};
}

MoveResize moveResizeFor(const WindowFrame& frame, const FrameExtents& extents, Point origin) {
  const auto client = clientOfFrame(frame, extents, origin);
  // Subtracting the extents again gives the frame's root top-left: the same frame yields (100,
  // 100, 800, 600).
  return {client.x - extents.left, client.y - extents.top, client.width, client.height};
}

std::int64_t spaceIdOf(SpaceAddress address) {
  // Example: display 64 and desktop 2 give 64 * 1000 + 2 + 1 = 64003.
  return std::int64_t{address.displayId} * desktopsPerDisplay + address.desktop + 1;
}

std::optional<SpaceAddress> spaceAddressOf(std::int64_t spaceId) {
  // Ids below 1 decode to nothing.
  if (spaceId <= 0) return std::nullopt;
  const auto displayId = (spaceId - 1) / desktopsPerDisplay;
  if (displayId > std::int64_t{UINT32_MAX}) return std::nullopt;
  // Example: 64003 gives (64003 - 1) / 1000 = 64 and remainder 2. A display part beyond the 32-bit
  // range gives nothing.
  return SpaceAddress{static_cast<std::uint32_t>(displayId), (spaceId - 1) % desktopsPerDisplay};
}

std::vector<ManagedSpace> spacesOfDisplays(const std::vector<DisplayDescriptor>& displays,
                                           std::int64_t desktopCount, std::int64_t currentDesktop) {
  auto ordered = displays;
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a.index < b.index; });
  std::vector<ManagedSpace> spaces;
  // Desktops from 1000 on get no Space, so the desktop part of an id never spills into the display
  // part.
  const auto count = std::min(desktopCount, desktopsPerDisplay);
  for (const auto& display : ordered) {
    for (std::int64_t desktop = 0; desktop < count; ++desktop) {
      ManagedSpace space;
      space.id = spaceIdOf({display.id, desktop});
      space.uuid = fmt::format("space-{}", space.id);
      // Indices are 1-based and run on across displays: with two displays and 3 desktops, the
      // second display's Spaces are 4 to 6.
      space.index = static_cast<std::int64_t>(spaces.size()) + 1;
      space.display = display.index;
      // On each display the Space of the current desktop is marked both visible and focused.
      space.hasFocus = space.isVisible = desktop == currentDesktop;
      spaces.push_back(std::move(space));
    }
  }
  return spaces;
}

WindowFrame intersection(const WindowFrame& a, const WindowFrame& b) {
  const double left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const double right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
  // Disjoint or merely touching rectangles give a zero-sized result at the clamped corner, never a
  // negative size.
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

std::optional<DisplayDescriptor> displayOfFrame(const WindowFrame& frame,
                                                const std::vector<DisplayDescriptor>& displays) {
  if (displays.empty()) return std::nullopt;
  // The test is half-open, so a centre on a shared edge belongs to the display on its right or
  // below, and to that one only.
  const double cx = frame.x + frame.w / 2, cy = frame.y + frame.h / 2;
  for (const auto& display : displays) {
    const auto& f = display.frame;
    if (cx >= f.x && cx < f.x + f.w && cy >= f.y && cy < f.y + f.h) return display;
  }
  const DisplayDescriptor* best = nullptr;
  double bestArea = 0;
  for (const auto& display : displays) {
    const auto overlap = intersection(frame, display.frame);
    // Only a strictly larger overlap replaces the best, so on a tie the earlier display wins. A
    // frame that overlaps nothing leaves best null.
    if (overlap.w * overlap.h > bestArea) best = &display, bestArea = overlap.w * overlap.h;
  }
  if (best != nullptr) return *best;
  const auto main =
      std::find_if(displays.begin(), displays.end(), [](const auto& d) { return d.isMain; });
  // The fallback is the display marked main, or the first display when none is marked.
  return main != displays.end() ? *main : displays.front();
}

WindowFrame movedBetweenDisplays(const WindowFrame& frame, const WindowFrame& from,
                                 const WindowFrame& to) {
  // Example: the frame (2000, 100) moved from (1920, 0) to (0, 0) lands at (80, 100), with its
  // size unchanged.
  return {frame.x - from.x + to.x, frame.y - from.y + to.y, frame.w, frame.h};
}

WindowRole roleOf(const std::vector<WindowType>& types, bool transient) {
  const auto known = std::find_if(types.begin(), types.end(),
                                  [](WindowType type) { return type != WindowType::other; });
  // The first type other than `other` decides. Without one, a transient window counts as a dialog
  // and any other window as normal.
  const auto type = known != types.end() ? *known
                    : transient          ? WindowType::dialog
                                         : WindowType::normal;
  // Defaults: the standard subrole, a root window unless transient, and listed.
  WindowRole role{"AXWindow", "AXStandardWindow", !transient, true};
  switch (type) {
    case WindowType::normal: break;
    case WindowType::dialog: role.subrole = "AXDialog"; break;
    case WindowType::utility:
    case WindowType::toolbar:
    case WindowType::menu: role.subrole = "AXFloatingWindow"; break;
    case WindowType::splash:
    case WindowType::other: role.subrole = "AXUnknown"; break;
    case WindowType::dock:
    // Dock and desktop windows keep the standard subrole but are left out of listings.
    case WindowType::desktop: role.listed = false; break;
  }
  return role;
}

}  // namespace stowmere::x11

/*
 * Reads the EWMH desktop properties that the window manager publishes on the root window, through
 * the connection's xcb-ewmh handle. readDesktops needs both the desktop count and the current
 * desktop, readDesktopCount needs only the count, and readWorkarea picks one desktop's entry from
 * the work area list. No state is kept between calls.
 */
#include "windowsystem/x11/x11_desktops.h"

#include "model/errors.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere::x11 {

DesktopState readDesktops(X11Connection& connection) {
  auto* ewmh = connection.ewmh();
  const auto screen = connection.screenNumber();
  // Both requests go out before either reply is awaited, so the two round trips overlap.
  const auto countCookie = xcb_ewmh_get_number_of_desktops(ewmh, screen);
  const auto currentCookie = xcb_ewmh_get_current_desktop(ewmh, screen);
  std::uint32_t count = 0, current = 0;
  const bool hasCount = xcb_ewmh_get_number_of_desktops_reply(ewmh, countCookie, &count, nullptr);
  const bool hasCurrent =
      xcb_ewmh_get_current_desktop_reply(ewmh, currentCookie, &current, nullptr);
  if (!hasCount || count == 0) {
    throw StowmereError::windowSystemOperationFailed(windowSystemMessages::spacesUnreadable());
  }
  // A current desktop that is missing or out of range falls back to 0: with count 4 and current 7,
  // the result is {4, 0}.
  return {count, hasCurrent && current < count ? std::int64_t{current} : 0};
}

std::optional<std::int64_t> readDesktopCount(X11Connection& connection) {
  std::uint32_t count = 0;
  auto* ewmh = connection.ewmh();
  if (!xcb_ewmh_get_number_of_desktops_reply(
          ewmh, xcb_ewmh_get_number_of_desktops(ewmh, connection.screenNumber()), &count, nullptr))
    return std::nullopt;
  return count;
}

std::optional<WindowFrame> readWorkarea(X11Connection& connection, std::int64_t desktop) {
  auto* ewmh = connection.ewmh();
  xcb_ewmh_get_workarea_reply_t workarea{};
  if (!xcb_ewmh_get_workarea_reply(ewmh, xcb_ewmh_get_workarea(ewmh, connection.screenNumber()),
                                   &workarea, nullptr))
    return std::nullopt;
  std::optional<WindowFrame> area;
  // Only an index inside the reply's list is read. A negative desktop, one at or past
  // workarea_len, or an entry of zero width or height gives nothing.
  if (desktop >= 0 && static_cast<std::uint32_t>(desktop) < workarea.workarea_len) {
    const auto& a = workarea.workarea[desktop];
    if (a.width > 0 && a.height > 0)
      area = WindowFrame{static_cast<double>(a.x), static_cast<double>(a.y),
                         static_cast<double>(a.width), static_cast<double>(a.height)};
  }
  // The wipe frees the reply's list, so the frame is copied into `area` before it.
  xcb_ewmh_get_workarea_reply_wipe(&workarea);
  return area;
}

}  // namespace stowmere::x11

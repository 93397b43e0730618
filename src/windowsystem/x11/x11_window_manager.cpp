#include "windowsystem/x11/x11_window_manager.h"

namespace stowmere::x11 {
namespace {

std::optional<xcb_window_t> checkWindowOf(X11Connection& connection, xcb_window_t window) {
  auto* e = connection.ewmh();
  xcb_window_t check = XCB_NONE;
  if (!xcb_ewmh_get_supporting_wm_check_reply(e, xcb_ewmh_get_supporting_wm_check(e, window),
                                              &check, nullptr) ||
      check == XCB_NONE)
    return std::nullopt;
  return check;
}

}  // namespace

std::optional<std::string> readWindowManagerName(X11Connection& connection) {
  const auto check = checkWindowOf(connection, connection.root());
  // The check window names itself while its window manager runs; a window manager that has gone
  // leaves the root's property pointing at a window that is gone too (the error is discarded).
  const bool alive = check && checkWindowOf(connection, *check) == check;
  connection.discardEvents();
  if (!alive) return std::nullopt;
  auto* e = connection.ewmh();
  xcb_ewmh_get_utf8_strings_reply_t name{};
  if (!xcb_ewmh_get_wm_name_reply(e, xcb_ewmh_get_wm_name(e, *check), &name, nullptr))
    return std::nullopt;
  std::string text(name.strings, name.strings_len);
  xcb_ewmh_get_utf8_strings_reply_wipe(&name);
  // Some window managers end the name with its terminating zero.
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace stowmere::x11

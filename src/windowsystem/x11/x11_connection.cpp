/*
 * Opens the X connection and checks that the display can serve this backend. It locates the root
 * window of the chosen screen and interns its own atoms together with the EWMH ones in a single
 * batch. It requires the EWMH atoms and RandR 1.5 or later, and otherwise disconnects and throws
 * WindowSystemUnavailableError. The destructor releases the EWMH atoms and disconnects, and
 * discardEvents drains queued events.
 */
#include "windowsystem/x11/x11_connection.h"

#include <string_view>

#include "model/localization.h"
#include "windowsystem/window_system_backend.h"

namespace stowmere::x11 {

X11Connection::X11Connection(const std::string& display) {
  // An empty name passes null, so xcb reads $DISPLAY; screenNumber_ receives the screen that the
  // display name selects.
  connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber_);
  const auto shownName = [&] {
    if (!display.empty()) return display;
    const char* fromEnvironment = std::getenv("DISPLAY");
    return std::string(fromEnvironment != nullptr ? fromEnvironment : "");
  };
  // xcb_connect returns a connection object even when it fails, and that object must still be
  // disconnected.
  if (xcb_connection_has_error(connection_) != 0) {
    xcb_disconnect(connection_);
    throw WindowSystemUnavailableError(
        localized("The X display “{}” couldn’t be opened. Check that DISPLAY names a running X "
                  "server that lets this user connect.",
                  shownName()));
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber_ && screens.rem > 0; ++i) xcb_screen_next(&screens);
  root_ = screens.data->root;

  // Every atom in one batch: the EWMH ones, the others this backend reads and the RandR version,
  // then the replies.
  auto* atomCookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
  const auto intern = [&](std::string_view name) {
    return xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data());
  };
  const auto edidCookie = intern("EDID");
  const auto leaderCookie = intern("WM_CLIENT_LEADER");
  const auto gtkExtentsCookie = intern("_GTK_FRAME_EXTENTS");
  const auto changeStateCookie = intern("WM_CHANGE_STATE");
  const auto randrCookie = xcb_randr_query_version(connection_, 1, 5);
  // All requests are sent before this first wait, so the replies cost one round trip rather than
  // one each.
  ewmhReady_ = xcb_ewmh_init_atoms_replies(&ewmh_, atomCookies, nullptr) != 0;
  const auto atomOf = [&](xcb_intern_atom_cookie_t cookie) {
    Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(connection_, cookie, nullptr)};
    // A failed lookup yields XCB_ATOM_NONE rather than throwing.
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  };
  edid_ = atomOf(edidCookie);
  clientLeader_ = atomOf(leaderCookie);
  gtkFrameExtents_ = atomOf(gtkExtentsCookie);
  changeState_ = atomOf(changeStateCookie);
  Reply<xcb_randr_query_version_reply_t> randr{
      xcb_randr_query_version_reply(connection_, randrCookie, nullptr)};
  // Version 1.4 is refused; 1.5 and 2.0 are accepted.
  const bool randrUsable = randr && (randr->major_version > 1 ||
                                     (randr->major_version == 1 && randr->minor_version >= 5));
  // A constructor that throws gets no destructor call, so the cleanup happens here before the
  // throw.
  if (!ewmhReady_ || !randrUsable) {
    if (ewmhReady_) xcb_ewmh_connection_wipe(&ewmh_);
    xcb_disconnect(connection_);
    throw WindowSystemUnavailableError(
        localized("The X display “{}” has no RandR 1.5, which Stowmere needs to read its "
                  "monitors.",
                  shownName()));
  }
}

X11Connection::~X11Connection() {
  if (ewmhReady_) xcb_ewmh_connection_wipe(&ewmh_);
  xcb_disconnect(connection_);
}

void X11Connection::discardEvents() {
  while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
  }
}

}  // namespace stowmere::x11

/*
 * Sends one _NET_NUMBER_OF_DESKTOPS client message asking for the current count plus one. It then
 * polls the count every 50 ms until the count grows, the cancellation token fires, or
 * confirmationSeconds pass. Waiting and the deadline both go through the injected Clock.
 */
#include "windowsystem/x11/x11_space_creator.h"

#include <chrono>
#include <fmt/format.h>

#include "model/errors.h"
#include "windowsystem/x11/x11_desktops.h"

namespace stowmere::x11 {

void X11SpaceCreator::createDesktop(const ManagedDisplay&,
                                    const RestoreCancellationToken& cancellation) {
  using Case = StowmereError::Case;
  // Cancellation is checked before anything is sent, so a restore that is already cancelled sends
  // no request.
  if (cancellation.isCancelled()) throw StowmereError::of(Case::restoreCancelled);
  const auto before = readDesktopCount(connection_);
  if (!before) {
    throw StowmereError::missionControlActionFailed(
        "the window manager publishes no _NET_NUMBER_OF_DESKTOPS");
  }
  // EWMH addresses this request to the root window; window managers (Openbox) ignore it sent
  // about no window, as the EWMH helper library would send it.
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = connection_.root();
  request.type = connection_.ewmh()->_NET_NUMBER_OF_DESKTOPS;
  // Example: with 4 desktops the request asks for 5.
  request.data.data32[0] = static_cast<std::uint32_t>(*before + 1);
  // With propagate 0 and the substructure masks, the message goes to the client that selected
  // those events on the root.
  xcb_send_event(connection_.get(), 0, connection_.root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(connection_.get());
  const auto deadline = clock_.now() + durationFromSeconds(confirmationSeconds);
  while (true) {
    // Any count above the old one counts as success.
    if (const auto now = readDesktopCount(connection_); now && *now > *before) return;
    if (cancellation.isCancelled()) throw StowmereError::of(Case::restoreCancelled);
    // The deadline is checked only after a read, so after the last sleep the count is read once
    // more before giving up.
    if (clock_.now() >= deadline) break;
    clock_.sleep(std::chrono::milliseconds(50));
  }
  throw StowmereError::missionControlActionFailed(
      fmt::format("the window manager kept {} desktops", *before));
}

}  // namespace stowmere::x11

#include "windowsystem/x11/x11_display_changes.h"

#include <cstdlib>

namespace stowmere::x11 {

X11DisplayChanges::X11DisplayChanges(const std::string& display, DescriptorWatching& descriptors)
    : connection_(display), descriptors_(descriptors) {
  auto* c = connection_.get();
  const auto* randr = xcb_get_extension_data(c, &xcb_randr_id);
  randrFirstEvent_ = randr != nullptr ? randr->first_event : 0;
  // The server sends output and CRTC notifications only to clients that said they speak RandR
  // 1.2 or later, and it goes by each connection's own word.
  free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
  xcb_randr_select_input(c, connection_.root(),
                         XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                             XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
  const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // Other clients may select on the root too; only this connection's mask is replaced.
  xcb_change_window_attributes(c, connection_.root(), XCB_CW_EVENT_MASK, &structure);
  xcb_flush(c);
}

X11DisplayChanges::~X11DisplayChanges() { stop(); }

void X11DisplayChanges::start(std::function<void()> changed) {
  changed_ = std::move(changed);
  if (watching_) return;
  // Whatever arrived before now is no news for this handler.
  connection_.discardEvents();
  descriptors_.watch(xcb_get_file_descriptor(connection_.get()), [this] { drain(); });
  watching_ = true;
}

void X11DisplayChanges::stop() {
  if (!watching_) return;
  descriptors_.unwatch(xcb_get_file_descriptor(connection_.get()));
  watching_ = false;
  changed_ = nullptr;
}

void X11DisplayChanges::drain() {
  bool displaysChanged = false;
  while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_.get())}) {
    const auto type = static_cast<std::uint8_t>(event->response_type & 0x7F);
    if (type == XCB_CONFIGURE_NOTIFY) {
      const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
      if (configure->window == connection_.root()) displaysChanged = true;
    } else if (randrFirstEvent_ != 0 &&
               (type == randrFirstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                type == randrFirstEvent_ + XCB_RANDR_NOTIFY)) {
      displaysChanged = true;
    }
  }
  // A server that went away leaves the descriptor readable for ever: stop watching it.
  if (!connection_.usable()) {
    stop();
    return;
  }
  if (displaysChanged && changed_) {
    // A copy: the handler may stop or restart this notifier.
    const auto handler = changed_;
    handler();
  }
}

}  // namespace stowmere::x11

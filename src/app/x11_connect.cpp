// The X11 row's connect, built where the X11 window system is (XCB found).

#include "app/composition.h"
#include "platform/linux/linux_texts.h"
#include "windowsystem/x11/x11_backend.h"

namespace stowmere {

BackendConnection x11Backend() {
  return {
      [](const std::string&, const PlatformServices& platform) {
        const auto display = platform.environment ? platform.environment("DISPLAY") : std::nullopt;
        if (!display || display->empty()) {
          throw WindowSystemUnavailableError(
              localized("The X11 window system needs an X display, and DISPLAY is not set."));
        }
        return connectX11(*display,
                          X11BackendServices{platform.clock, platform.environment,
                                             platform.descriptors,
                                             platform.sessionEvents ? platform.sessionEvents()
                                                                    : nullptr});
      },
      {},
      // The system's own words for what Stowmere asks of the user (no Mac, no System Settings).
      linuxTextCatalog};
}

}  // namespace stowmere

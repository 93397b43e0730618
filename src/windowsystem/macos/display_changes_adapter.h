#pragma once

#include "platform/macos/notification_observers.h"
#include "windowsystem/display_change_notifying.h"

namespace stowmere {

// NSApplication's screen-parameter notification behind the display-change port (Apple only):
// posted, on the main thread, when a display is connected, disconnected, moved, resized or given
// another resolution. The display monitor debounces the bursts it comes in.
class ScreenParameterChanges final : public DisplayChangeNotifying {
 public:
  void start(std::function<void()> changed) override;
  void stop() override { observers_.removeAll(); }

 private:
  NotificationObservers observers_;
};

}  // namespace stowmere

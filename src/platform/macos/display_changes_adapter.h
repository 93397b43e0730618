#pragma once

#include <memory>

#include "windowsystem/display_change_notifying.h"

namespace stowmere {

class NotificationObservers;

// NSApplication's screen-parameter notification behind the display-change port (Apple only):
// posted, on the main thread, when a display is connected, disconnected, moved, resized or given
// another resolution. The display monitor debounces the bursts it comes in.
class ScreenParameterChanges final : public DisplayChangeNotifying {
 public:
  ScreenParameterChanges();
  ~ScreenParameterChanges() override;
  ScreenParameterChanges(const ScreenParameterChanges&) = delete;
  ScreenParameterChanges& operator=(const ScreenParameterChanges&) = delete;

  void start(std::function<void()> changed) override;
  void stop() override;

 private:
  std::unique_ptr<NotificationObservers> observers_;
};

}  // namespace stowmere

#pragma once

#include "platform/application_activity.h"
#include "platform/macos/notification_observers.h"

namespace stowmere {

// NSApplication's did-become-active and NSWindow's did-become-key notifications behind the
// application-activity port (Apple only), delivered on the main thread.
class AppKitApplicationActivity final : public ApplicationActivityNotifying {
 public:
  void start(std::function<void()> activated) override;
  void stop() override { observers_.removeAll(); }

 private:
  NotificationObservers observers_;
};

}  // namespace stowmere

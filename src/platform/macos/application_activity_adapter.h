#pragma once

#include <memory>

#include "platform/application_activity.h"

namespace stowmere {

class NotificationObservers;

// NSApplication's did-become-active and NSWindow's did-become-key notifications behind the
// application-activity port (Apple only), delivered on the main thread.
class AppKitApplicationActivity final : public ApplicationActivityNotifying {
 public:
  AppKitApplicationActivity();
  ~AppKitApplicationActivity() override;
  AppKitApplicationActivity(const AppKitApplicationActivity&) = delete;
  AppKitApplicationActivity& operator=(const AppKitApplicationActivity&) = delete;

  void start(std::function<void()> activated) override;
  void stop() override;

 private:
  std::unique_ptr<NotificationObservers> observers_;
};

}  // namespace stowmere

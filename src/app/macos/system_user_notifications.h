#pragma once

// User notifications through the system's notification center (Apple only).

#include <memory>

#include "app/notifications.h"

namespace stowmere {

class SystemUserNotificationService final : public UserNotificationDelivering {
 public:
  // Whether this process can have the notification center at all: only an application bundle's
  // process can (a bare command-line tool has none).
  static bool isAvailable();

  // Posts through the application's current notification center and becomes its delegate, so
  // that a notification arriving while Stowmere is frontmost is still shown. Made once, before the
  // model, and kept as long as the application.
  SystemUserNotificationService();
  ~SystemUserNotificationService() override;
  SystemUserNotificationService(const SystemUserNotificationService&) = delete;
  SystemUserNotificationService& operator=(const SystemUserNotificationService&) = delete;

  // One notification now, in the application's one thread of notifications, with an identifier
  // of its own so that it never replaces an earlier one. Failures are not observed.
  void deliver(const std::string& title, const std::string& body) override;
  // Asks for alerts only (no sound, no badge); the answer is not used.
  void requestAuthorization() override;

 private:
  struct Center;
  std::unique_ptr<Center> center_;
};

}  // namespace stowmere

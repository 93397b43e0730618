#pragma once

// User notifications about display changes and the outcome of automatic applies.

#include <string>

namespace stowmere {

class UserNotificationDelivering {
 public:
  virtual ~UserNotificationDelivering() = default;
  // Posts one notification at once. The model calls it only when the user wants notifications.
  virtual void deliver(const std::string& title, const std::string& body) = 0;
  // Asks the user for permission to show alerts; the answer is not used.
  virtual void requestAuthorization() = 0;
};

// Where no notification service exists (the command-line tool prints its results instead).
class SilentNotifications final : public UserNotificationDelivering {
 public:
  void deliver(const std::string&, const std::string&) override {}
  void requestAuthorization() override {}
};

}  // namespace stowmere

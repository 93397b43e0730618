#pragma once

// User notifications on a Linux desktop: the session's notification server
// (org.freedesktop.Notifications on the session bus), asked through sd-bus on the main loop.
// Every notification is a new one (it never replaces an earlier one, so two posted in the same
// second both show) and carries the application's name and desktop entry, by which servers group
// them. There is nothing to authorize: a server shows what it is sent, so `requestAuthorization`
// does nothing. Like the system's own service, a notification that can't be posted is not
// reported: the model's notice already said what happened.

#include <memory>
#include <optional>
#include <string>

#include "app/notifications.h"

struct sd_bus;

namespace stowmere {

class SdEventLoop;

class FreedesktopNotifications final : public UserNotificationDelivering {
 public:
  static constexpr const char* kApplicationName = "Stowmere";
  // The desktop entry the application is installed as, by which servers group and decorate.
  static constexpr const char* kDesktopEntry = "stowmere";

  // Connects to the bus at `busAddress` ("unix:path=…"; the user's session bus when nothing).
  // Null when there is no such bus. Loop thread only; destroy it before `loop`.
  static std::unique_ptr<FreedesktopNotifications> connect(
      SdEventLoop& loop, const std::optional<std::string>& busAddress = std::nullopt);

  ~FreedesktopNotifications() override;
  FreedesktopNotifications(const FreedesktopNotifications&) = delete;
  FreedesktopNotifications& operator=(const FreedesktopNotifications&) = delete;

  // Sends the notification without waiting for the server's answer.
  void deliver(const std::string& title, const std::string& body) override;
  void requestAuthorization() override {}

 private:
  explicit FreedesktopNotifications(sd_bus* bus) : bus_(bus) {}

  sd_bus* bus_;
};

}  // namespace stowmere

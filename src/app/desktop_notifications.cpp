/*
 * Chooses the desktop notification service at compile time: the freedesktop server on Linux, the
 * notification center on a Mac, and none elsewhere.
 */
#include "app/desktop_notifications.h"

#if defined(__linux__)
#include "app/linux/freedesktop_notifications.h"
#elif defined(__APPLE__)
#include "app/macos/system_user_notifications.h"
#endif

namespace stowmere {

std::unique_ptr<UserNotificationDelivering> connectDesktopNotifications(MainLoop& loop) {
#if defined(__linux__)
  return FreedesktopNotifications::connect(loop);
#elif defined(__APPLE__)
  (void)loop;
  // Null when the service is unavailable to this process.
  if (!SystemUserNotificationService::isAvailable()) return nullptr;
  return std::make_unique<SystemUserNotificationService>();
#else
  (void)loop;
  return nullptr;
#endif
}

}  // namespace stowmere

#pragma once

// The desktop's own notifications, where the session has them: the notification server of a Linux
// desktop (over the main loop's bus), the notification center of a Mac for a process that runs
// inside an application bundle. Nothing where there are none; the agent prints its notifications
// either way.

#include <memory>

#include "app/notifications.h"
#include "platform/main_loop.h"

namespace stowmere {

// Loop thread only; destroy what it returns before `loop`.
std::unique_ptr<UserNotificationDelivering> connectDesktopNotifications(MainLoop& loop);

}  // namespace stowmere

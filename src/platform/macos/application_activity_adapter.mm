// Translation only: two notifications, one handler, on the main queue.

#include "platform/macos/application_activity_adapter.h"

#import <AppKit/AppKit.h>

#include "platform/macos/foundation_text.h"

namespace stowmere {

void AppKitApplicationActivity::start(std::function<void()> activated) {
  observers_.removeAll();
  observers_.observe(NotificationCenter::application,
                     utf8String(NSApplicationDidBecomeActiveNotification), activated);
  observers_.observe(NotificationCenter::application, utf8String(NSWindowDidBecomeKeyNotification),
                     activated);
}

}  // namespace stowmere

// Translation only: two notifications, one handler, on the main queue.

#include "platform/macos/application_activity_adapter.h"

#import <AppKit/AppKit.h>

#include "platform/macos/notification_observers.h"

namespace stowmere {

AppKitApplicationActivity::AppKitApplicationActivity()
    : observers_(std::make_unique<NotificationObservers>()) {}

AppKitApplicationActivity::~AppKitApplicationActivity() = default;

void AppKitApplicationActivity::start(std::function<void()> activated) {
  observers_->removeAll();
  NSNotificationCenter* center = NSNotificationCenter.defaultCenter;
  observers_->observe(center, NSApplicationDidBecomeActiveNotification, activated);
  observers_->observe(center, NSWindowDidBecomeKeyNotification, activated);
}

void AppKitApplicationActivity::stop() { observers_->removeAll(); }

}  // namespace stowmere

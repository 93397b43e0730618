// Translation only: which notifications mean what is each adapter's one line.

#include "platform/macos/notification_observers.h"

#include <utility>
#include <vector>

#import <AppKit/AppKit.h>

#include "platform/macos/foundation_text.h"
#include "platform/macos/system_callbacks.h"

namespace stowmere {
namespace {

NSNotificationCenter* systemCenter(NotificationCenter center) {
  switch (center) {
    case NotificationCenter::application: return NSNotificationCenter.defaultCenter;
    case NotificationCenter::workspace: return NSWorkspace.sharedWorkspace.notificationCenter;
    case NotificationCenter::distributed: return NSDistributedNotificationCenter.defaultCenter;
  }
  return NSNotificationCenter.defaultCenter;
}

struct Observation {
  NSNotificationCenter* center;
  id token;
};

}  // namespace

struct NotificationObservers::Observations {
  std::vector<Observation> list;
};

NotificationObservers::NotificationObservers() : observations_(std::make_unique<Observations>()) {}

NotificationObservers::~NotificationObservers() { removeAll(); }

void NotificationObservers::observe(NotificationCenter center, std::string_view name,
                                    std::function<void()> received) {
  @autoreleasepool {
    NSNotificationCenter* observed = systemCenter(center);
    id token = [observed addObserverForName:nsString(name)
                                     object:nil
                                      queue:NSOperationQueue.mainQueue
                                 usingBlock:^(NSNotification*) {
                                   callFromSystem(received);
                                 }];
    observations_->list.push_back(Observation{observed, token});
  }
}

void NotificationObservers::removeAll() {
  for (const auto& observation : observations_->list) {
    [observation.center removeObserver:observation.token];
  }
  observations_->list.clear();
}

}  // namespace stowmere

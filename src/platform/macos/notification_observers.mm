// Translation only: which notifications mean what is each adapter's one line.

#include "platform/macos/notification_observers.h"

#include <utility>

#include "platform/macos/system_callbacks.h"

namespace stowmere {

void NotificationObservers::observe(NSNotificationCenter* center, NSNotificationName name,
                                    std::function<void()> received) {
  @autoreleasepool {
    id token = [center addObserverForName:name
                                   object:nil
                                    queue:NSOperationQueue.mainQueue
                               usingBlock:^(NSNotification*) {
                                 callFromSystem(received);
                               }];
    observations_.push_back(Observation{center, token});
  }
}

void NotificationObservers::removeAll() {
  for (const auto& observation : observations_) {
    [observation.center removeObserver:observation.token];
  }
  observations_.clear();
}

}  // namespace stowmere

#pragma once

// Observations of notification centers that end together: the adapters that tell the model about
// the system's notifications keep theirs in one of these (Objective-C++ only).

#import <Foundation/Foundation.h>
#include <functional>
#include <vector>

namespace stowmere {

class NotificationObservers {
 public:
  NotificationObservers() = default;
  ~NotificationObservers() { removeAll(); }
  NotificationObservers(const NotificationObservers&) = delete;
  NotificationObservers& operator=(const NotificationObservers&) = delete;

  // Calls `received` on the main thread (the main operation queue) for every notification
  // `name` that `center` posts, from any object, until `removeAll`.
  void observe(NSNotificationCenter* center, NSNotificationName name,
               std::function<void()> received);
  void removeAll();

 private:
  struct Observation {
    NSNotificationCenter* center;
    id token;
  };
  std::vector<Observation> observations_;
};

}  // namespace stowmere

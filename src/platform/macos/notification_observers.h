#pragma once

// Observations of the system's notification centers that end together: the adapters that tell
// the model about the system's notifications keep theirs in one of these (Apple only).

#include <functional>
#include <memory>
#include <string_view>

namespace stowmere {

// The notification centers the adapters listen to.
enum class NotificationCenter {
  application,  // the process's default center (NSApplication, NSWindow)
  workspace,    // the shared NSWorkspace's center
  distributed,  // the session's distributed center (other processes' notifications)
};

class NotificationObservers {
 public:
  NotificationObservers();
  ~NotificationObservers();
  NotificationObservers(const NotificationObservers&) = delete;
  NotificationObservers& operator=(const NotificationObservers&) = delete;

  // Calls `received` on the main thread (the main operation queue) for every notification named
  // `name` that `center` posts, from any object, until `removeAll`.
  void observe(NotificationCenter center, std::string_view name, std::function<void()> received);
  void removeAll();

 private:
  struct Observations;
  std::unique_ptr<Observations> observations_;
};

}  // namespace stowmere

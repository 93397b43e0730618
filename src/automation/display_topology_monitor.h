#pragma once

// Turns the window system's display-change notifications into a few well-timed checks: a burst
// of notifications gives one `onChange`, `debounce` after the last of them; while `onChange`
// answers true (the geometry has not changed yet) it is asked again every `retry`, at most
// `maximumRetryAttempts` times. A new notification starts over. Runs on the main loop.

#include <chrono>
#include <functional>

#include "platform/scheduler.h"
#include "windowsystem/display_change_notifying.h"

namespace stowmere {

class DisplayTopologyMonitor {
 public:
  struct Timing {
    Duration debounce = std::chrono::milliseconds(300);
    Duration retry = std::chrono::milliseconds(250);
    int maximumRetryAttempts = 12;
  };
  // Called on every notification; true asks for a check. Absent: always check.
  using ActivityHandler = std::function<bool()>;
  // Called when the delay has passed; true asks to be called again later.
  using ChangeHandler = std::function<bool()>;

  // `notifier` may be null (a window system that announces nothing): the monitor then only runs
  // the check `start` asks for.
  DisplayTopologyMonitor(DisplayChangeNotifying* notifier, Scheduler& mainLoop, Timing timing,
                         ActivityHandler onActivity, ChangeHandler onChange);
  // Stops listening and cancels the pending check.
  ~DisplayTopologyMonitor();
  DisplayTopologyMonitor(const DisplayTopologyMonitor&) = delete;
  DisplayTopologyMonitor& operator=(const DisplayTopologyMonitor&) = delete;

  // Starts listening (once; later calls do nothing). With `checkImmediately`, also schedules a
  // check after the debounce.
  void start(bool checkImmediately);
  // What the notifier's handler does: one screen-parameter notification.
  void notificationReceived();

  bool isRunning() const { return running_; }
  int retryAttempt() const { return retryAttempt_; }

 private:
  void schedule(Duration delay);

  DisplayChangeNotifying* notifier_;
  Scheduler& mainLoop_;
  Timing timing_;
  ActivityHandler onActivity_;
  ChangeHandler onChange_;
  TaskHandle pending_;
  int retryAttempt_ = 0;
  bool running_ = false;
  bool listening_ = false;
};

}  // namespace stowmere

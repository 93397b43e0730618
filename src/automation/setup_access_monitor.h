#pragma once

// Re-checks the setup conditions (accessibility trust, separate Desktops, a stable Desktop
// order) whenever the application becomes active or one of its windows comes to the front, and
// keeps checking every `interval` while they are incomplete (the user is fixing them in the
// system's settings), so that the panel updates by itself. Polling stops when setup is complete
// or after `maximumAttempts` checks, until the next trigger.

#include <chrono>
#include <functional>

#include "platform/application_activity.h"
#include "platform/scheduler.h"

namespace stowmere {

class SetupAccessMonitor {
 public:
  // Re-reads the setup; true when it is complete.
  using Refresh = std::function<bool()>;

  // `activity` may be null (no windows to activate, the command-line agent): only
  // `restartPolling` then triggers checks. `maximumAttempts` below 0 counts as 0.
  SetupAccessMonitor(ApplicationActivityNotifying* activity, Scheduler& mainLoop, Refresh refresh,
                     Duration interval = std::chrono::seconds(1), int maximumAttempts = 60);
  ~SetupAccessMonitor();
  SetupAccessMonitor(const SetupAccessMonitor&) = delete;
  SetupAccessMonitor& operator=(const SetupAccessMonitor&) = delete;

  // Starts listening (later calls do nothing) and checks once.
  void start();
  // Checks now; when setup is incomplete and no polling runs, polls until it is complete or the
  // attempts are used up. Does nothing before `start`.
  void restartPolling();

  bool isPolling() const { return polling_; }

 private:
  void poll(int attempt);

  ApplicationActivityNotifying* activity_;
  Scheduler& mainLoop_;
  Refresh refresh_;
  Duration interval_;
  int maximumAttempts_;
  TaskHandle next_;
  bool polling_ = false;
  bool running_ = false;
};

}  // namespace stowmere

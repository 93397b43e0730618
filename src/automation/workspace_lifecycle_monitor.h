#pragma once

// Tells the model, once and after a settle time, that the machine woke up or the user's session
// became active again (unlock, user switch back), so that the assigned layout is put back. A wake
// followed shortly by the session becoming active gives one `onResume`, `debounce` after the last.

#include <chrono>
#include <functional>

#include "platform/scheduler.h"
#include "platform/workspace_events.h"

namespace stowmere {

class WorkspaceLifecycleMonitor {
 public:
  // `events` may be null (a system that announces neither): the monitor then never fires.
  WorkspaceLifecycleMonitor(WorkspaceEventNotifying* events, Scheduler& mainLoop,
                            Duration debounce, std::function<void()> onResume);
  ~WorkspaceLifecycleMonitor();
  WorkspaceLifecycleMonitor(const WorkspaceLifecycleMonitor&) = delete;
  WorkspaceLifecycleMonitor& operator=(const WorkspaceLifecycleMonitor&) = delete;

  // Starts listening; later calls do nothing.
  void start();
  // What the notifier's handler does.
  void eventReceived(WorkspaceEvent event);

  bool isRunning() const { return running_; }

 private:
  WorkspaceEventNotifying* events_;
  Scheduler& mainLoop_;
  Duration debounce_;
  std::function<void()> onResume_;
  TaskHandle pending_;
  bool running_ = false;
};

}  // namespace stowmere

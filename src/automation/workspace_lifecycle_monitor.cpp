/*
 * Coalesces wake and session events into one delayed onResume call on the main loop. start
 * registers eventReceived with the notifier. Each event cancels the waiting task and posts a new
 * one debounce_ later, so only the last event of a burst fires.
 */
#include "automation/workspace_lifecycle_monitor.h"

namespace stowmere {

WorkspaceLifecycleMonitor::WorkspaceLifecycleMonitor(WorkspaceEventNotifying* events,
                                                     Scheduler& mainLoop, Duration debounce,
                                                     std::function<void()> onResume)
    : events_(events), mainLoop_(mainLoop), debounce_(debounce), onResume_(std::move(onResume)) {}

WorkspaceLifecycleMonitor::~WorkspaceLifecycleMonitor() {
  if (running_ && events_ != nullptr) events_->stop();
  pending_.cancel();
}

void WorkspaceLifecycleMonitor::start() {
  if (running_) return;
  running_ = true;
  if (events_ != nullptr) {
    events_->start([this](WorkspaceEvent event) { eventReceived(event); });
  }
}

void WorkspaceLifecycleMonitor::eventReceived(WorkspaceEvent /*event*/) {
  if (!running_) return;
  // Wake and unlock both mean "put the layout back"; the later event restarts the settle time.
  pending_.cancel();
  pending_ = mainLoop_.postAfter(debounce_, [this] {
    if (!running_) return;
    // pending_ is cleared before onResume runs, so a later event cancels nothing that has already
    // run.
    pending_ = TaskHandle();
    if (onResume_) onResume_();
  });
}

}  // namespace stowmere

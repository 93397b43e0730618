/*
 * Debounces display-change notifications into calls of onChange on the main loop, and repeats the
 * call while onChange asks for it. Each notification that onActivity does not decline resets the
 * retry count and goes through schedule. schedule replaces the waiting task, so pending_ never
 * holds more than one queued check.
 */
#include "automation/display_topology_monitor.h"

namespace stowmere {

DisplayTopologyMonitor::DisplayTopologyMonitor(DisplayChangeNotifying* notifier,
                                               Scheduler& mainLoop, Timing timing,
                                               ActivityHandler onActivity, ChangeHandler onChange)
    : notifier_(notifier),
      mainLoop_(mainLoop),
      timing_(timing),
      onActivity_(std::move(onActivity)),
      onChange_(std::move(onChange)) {}

DisplayTopologyMonitor::~DisplayTopologyMonitor() {
  // The notifier is stopped only if start registered with it.
  if (listening_ && notifier_ != nullptr) notifier_->stop();
  // The scheduler skips cancelled tasks, so none of ours runs against a destroyed monitor.
  pending_.cancel();
}

void DisplayTopologyMonitor::start(bool checkImmediately) {
  if (listening_) return;
  running_ = true;
  listening_ = true;
  if (notifier_ != nullptr) notifier_->start([this] { notificationReceived(); });
  if (checkImmediately) {
    retryAttempt_ = 0;
    schedule(timing_.debounce);
  }
}

void DisplayTopologyMonitor::notificationReceived() {
  if (!running_) return;
  if (onActivity_ && !onActivity_()) return;
  retryAttempt_ = 0;
  schedule(timing_.debounce);
}

void DisplayTopologyMonitor::schedule(Duration delay) {
  if (!running_) return;
  // A newer notification supersedes the check that is waiting.
  pending_.cancel();
  pending_ = mainLoop_.postAfter(delay, [this] {
    pending_ = TaskHandle();
    const bool again = onChange_ && onChange_();
    // With the default of 12, one notification gives at most 13 calls of onChange. The last comes
    // about debounce + 12 × retry (300 + 3000 ms) after the notification.
    if (again && retryAttempt_ < timing_.maximumRetryAttempts) {
      ++retryAttempt_;
      schedule(timing_.retry);
    }
  });
}

}  // namespace stowmere

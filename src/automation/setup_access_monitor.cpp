/*
 * Re-reads the setup through refresh_ on start, on each activation and while polling.
 * restartPolling checks at once and, if setup is incomplete and no poll chain runs, starts one.
 * poll then re-checks every interval_ until refresh_ reports completion or the attempt count
 * reaches maximumAttempts_.
 */
#include "automation/setup_access_monitor.h"

#include <algorithm>

namespace stowmere {

SetupAccessMonitor::SetupAccessMonitor(ApplicationActivityNotifying* activity, Scheduler& mainLoop,
                                       Refresh refresh, Duration interval, int maximumAttempts)
    : activity_(activity),
      mainLoop_(mainLoop),
      refresh_(std::move(refresh)),
      interval_(interval),
      maximumAttempts_(std::max(0, maximumAttempts)) {}

SetupAccessMonitor::~SetupAccessMonitor() {
  next_.cancel();
  if (running_ && activity_ != nullptr) activity_->stop();
}

void SetupAccessMonitor::start() {
  if (running_) return;
  running_ = true;
  if (activity_ != nullptr) activity_->start([this] { restartPolling(); });
  restartPolling();
}

void SetupAccessMonitor::restartPolling() {
  if (!running_) return;
  if (refresh_()) {
    next_.cancel();
    polling_ = false;
    return;
  }
  // Polling that already runs keeps its count, so repeated activations can't make it endless.
  if (polling_) return;
  polling_ = true;
  next_ = mainLoop_.postAfter(interval_, [this] { poll(1); });
}

void SetupAccessMonitor::poll(int attempt) {
  if (!running_) return;
  // Attempts 1 to maximumAttempts_ each run one check, so 60 gives 60 polls; with 0, poll(1) still
  // checks once.
  if (refresh_() || attempt >= maximumAttempts_) {
    polling_ = false;
    return;
  }
  next_ = mainLoop_.postAfter(interval_, [this, attempt] { poll(attempt + 1); });
}

}  // namespace stowmere

/*
 * Queues automatic topology checks and hands each one to the topologyChecker service. request
 * starts a check when the model is idle and remembers it otherwise, a strong reason never replaced
 * by a weaker one; runPending replays the queued reason once idle. dropRunningCheck bumps the
 * generation and empties the queue.
 */
#include "app/automatic_checks.h"

#include "model/errors.h"
#include "ui/status_texts.h"

namespace stowmere {

AutomaticCheckQueue::AutomaticCheckQueue(ModelContext& context, TelemetryObserver& telemetry,
                                         bool runsChecks)
    : context_(context), telemetry_(telemetry), runsChecks_(runsChecks) {}

std::int64_t AutomaticCheckQueue::automaticProfileCount() const {
  std::int64_t count = 0;
  for (const auto& profile : context_.state.profiles) count += profile.autoRestoreEnabled ? 1 : 0;
  return count;
}

void AutomaticCheckQueue::request(AutomaticTopologyCheckReason reason) {
  if (!runsChecks_) return;
  const auto& state = context_.state;
  if (!state.automationEnabled && !state.notificationsEnabled) return;
  if (state.isBusy || state.topologyCheckInProgress) {
    pending_ = true;
    if (!pendingReason_ || !isStrongReason(*pendingReason_)) pendingReason_ = reason;
    return;
  }
  // Without a window system no check starts: the failure gets a support code, a skipped decision
  // goes out with zero displays, and the failure notice carries that code.
  if (context_.runtime.windowSystem == nullptr) {
    const auto error =
        std::make_exception_ptr(StowmereError::of(StowmereError::Case::zaraZuzaUnavailable));
    const auto code = telemetry_.failed(error, telemetryOperations::stabilizeDisplayTopology);
    telemetry_.automaticApplyDecision("skipped", "window_system_unavailable", 0,
                                      automaticProfileCount(), std::nullopt);
    context_.failureNotice(ui::supportCodeMessage(windowsUnmanageableMessage(), code));
    context_.changed();
    return;
  }
  cancelRetry();
  // A queued strong reason wins over the one asked for now, since the queue is emptied before the
  // single check starts.
  const auto effective =
      pendingReason_ && isStrongReason(*pendingReason_) ? *pendingReason_ : reason;
  pending_ = false;
  pendingReason_.reset();
  context_.services.topologyChecker.startCheck(effective);
}

void AutomaticCheckQueue::runPending() {
  const auto& state = context_.state;
  if (!pending_ || state.isBusy || state.topologyCheckInProgress) return;
  // A queue without a reason replays as displayChange.
  const auto reason = pendingReason_.value_or(AutomaticTopologyCheckReason::displayChange);
  pending_ = false;
  pendingReason_.reset();
  request(reason);
}

void AutomaticCheckQueue::setInProgress(bool inProgress) {
  context_.state.topologyCheckInProgress = inProgress;
  context_.changed();
}

void AutomaticCheckQueue::dropRunningCheck() {
  ++generation_;
  pending_ = false;
  pendingReason_.reset();
}

void AutomaticCheckQueue::cancelRetry() {
  retryTask_.cancel();
  retryTask_ = {};
}

}  // namespace stowmere

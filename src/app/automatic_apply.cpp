/*
 * Drives automatic apply from display and wake events: the monitors call screenActivity,
 * screenChanged and resume, which record geometry changes and queue or start a check through
 * request. A check waits on the main loop for a stable topology. stabilized then drops the result
 * if the generation has moved on; otherwise decide matches a layout and hands it to the starter,
 * or reports why not and runs whatever was queued meanwhile. The pending flag with its strongest
 * reason, the generation counter, the last applied signature and the retry task are the state
 * these steps share, all touched on the main loop.
 */
#include "app/automatic_apply.h"

#include "automation/stable_display_topology.h"
#include "model/errors.h"

namespace stowmere {
namespace {

// Retry spacing and attempt count for DisplayTopologyMonitor::Timing; together they span 12 × 250
// ms = 3 s.
constexpr Duration kMonitorRetry = std::chrono::milliseconds(250);
constexpr int kMonitorRetryAttempts = 12;

// Weak reasons may find the topology exactly as an automatic apply left it; strong ones apply
// anyway (the user asked, or woke the machine, whose windows may have moved meanwhile).
bool mayBeAlreadyApplied(AutomaticTopologyCheckReason reason) {
  // Only startup, displayChange and retry count as weak. Any other reason, workspaceResume among
  // them, makes decide skip the alreadyApplied check and apply again even when
  // lastAppliedSignature_ matches.
  return reason == AutomaticTopologyCheckReason::startup ||
         reason == AutomaticTopologyCheckReason::displayChange ||
         reason == AutomaticTopologyCheckReason::retry;
}

// The reason a check is tried again with: a strong one stays (a wake's check still applies even
// to the displays an automatic apply left), a weak one is a retry.
AutomaticTopologyCheckReason retryOf(AutomaticTopologyCheckReason reason) {
  // Example: a failed workspaceResume check retries as workspaceResume and so still re-applies; a
  // failed displayChange check retries as retry, which may then stop at alreadyApplied.
  return isStrongReason(reason) ? reason : AutomaticTopologyCheckReason::retry;
}

}  // namespace

AutomaticApplyController::AutomaticApplyController(ModelContext& context,
                                                   TelemetryObserver& telemetry, bool runsChecks,
                                                   AutomaticApplyStarter startApply,
                                                   AutomaticApplyTiming timing)
    : context_(context),
      telemetry_(telemetry),
      runsChecks_(runsChecks),
      startApply_(std::move(startApply)),
      timing_(timing) {}

// Cancels the scheduled retry and the stabilization wait, so neither posted step calls back into a
// destroyed controller.
AutomaticApplyController::~AutomaticApplyController() {
  retryTask_.cancel();
  stabilization_.cancel();
}

// Sent with every decision's telemetry. Example: three profiles of which two have
// autoRestoreEnabled give 2.
std::int64_t AutomaticApplyController::automaticProfileCount() const {
  std::int64_t count = 0;
  for (const auto& profile : context_.state.profiles) count += profile.autoRestoreEnabled ? 1 : 0;
  return count;
}

// Empty when the runtime has no screens backend. On a failed read the last observed signature
// comes back, so the callers' comparisons see no change.
std::string AutomaticApplyController::screenGeometrySignature() const {
  auto* screens = context_.runtime.backend.screens;
  if (screens == nullptr) return {};
  try {
    return currentScreenGeometrySignature(*screens);
  } catch (const std::exception&) {
    // Screens that can't be read now are no news; the next notification reads them again.
    return observedScreenGeometrySignature_;
  }
}

// Same fallback: a failed read returns the latest observed set rather than an empty one, which
// would be stored as the connected displays.
std::set<std::string> AutomaticApplyController::screenUUIDs() const {
  auto* screens = context_.runtime.backend.screens;
  if (screens == nullptr) return {};
  try {
    return currentDisplayUUIDs(*screens);
  } catch (const std::exception&) {
    return displayConnections_.latestObservedDisplayUUIDs;
  }
}

// Zero both without a screens backend and on a failed read; used only as the display count in
// reports.
std::int64_t AutomaticApplyController::screenCount() const {
  auto* screens = context_.runtime.backend.screens;
  if (screens == nullptr) return 0;
  try {
    return static_cast<std::int64_t>(screens->screens().size());
  } catch (const std::exception&) {
    return 0;
  }
}

// Seeds the stable and latest display sets from one reading, so the first stable check compares
// against the screens seen at start.
void AutomaticApplyController::observeInitialScreens() {
  observedScreenGeometrySignature_ = screenGeometrySignature();
  const auto displays = screenUUIDs();
  displayConnections_.stableDisplayUUIDs = displays;
  displayConnections_.latestObservedDisplayUUIDs = displays;
}

void AutomaticApplyController::startMonitors() {
  // A model that doesn't run checks gets no monitors, so none of the handlers below is ever called
  // by them.
  if (!runsChecks_) return;
  auto& mainLoop = context_.services.mainLoop;
  const auto& runtime = context_.runtime;
  // The geometry monitor calls screenActivity on each notification and screenChanged for its
  // debounced check. Both callbacks capture this; the monitors are members, so they go away with
  // the controller.
  topologyMonitor_ = std::make_unique<DisplayTopologyMonitor>(
      runtime.backend.displayChanges, mainLoop,
      DisplayTopologyMonitor::Timing{timing_.topologyDebounce, kMonitorRetry,
                                     kMonitorRetryAttempts},
      [this] { return screenActivity(); }, [this] { return screenChanged(); });
  // The model runs its own start-up check.
  topologyMonitor_->start(false);
  workspaceMonitor_ = std::make_unique<WorkspaceLifecycleMonitor>(
      runtime.backend.workspaceEvents, mainLoop, timing_.resumeDebounce, [this] { resume(); });
  workspaceMonitor_->start();
}

// Returns whether anyone is interested. A geometry change already visible is handled now;
// otherwise awaitingScreenGeometryChange_ keeps screenChanged asking the monitor to look again
// until it appears.
bool AutomaticApplyController::screenActivity() {
  const auto& state = context_.state;
  const bool interested = state.automationEnabled || state.notificationsEnabled;
  const auto signature = screenGeometrySignature();
  if (signature != observedScreenGeometrySignature_) {
    awaitingScreenGeometryChange_ = false;
    handleScreenGeometryChange(signature);
  } else {
    // Notified before the geometry changed: look again until it does.
    awaitingScreenGeometryChange_ = interested;
  }
  return interested;
}

// The debounced side: handles a change not seen yet, then starts a queued check as displayChange
// and stops the monitor. request keeps a stronger queued reason over displayChange.
bool AutomaticApplyController::screenChanged() {
  const auto signature = screenGeometrySignature();
  if (signature != observedScreenGeometrySignature_) {
    awaitingScreenGeometryChange_ = false;
    handleScreenGeometryChange(signature);
  }
  if (pending_) {
    request(AutomaticTopologyCheckReason::displayChange);
    return false;
  }
  if (!awaitingScreenGeometryChange_) return false;
  return context_.state.automationEnabled || context_.state.notificationsEnabled;
}

// Everything tied to the old arrangement is dropped: undo snapshot, applied signature and retry
// count. Bumping generation_ makes a running check's stabilized discard its result.
void AutomaticApplyController::handleScreenGeometryChange(const std::string& signature) {
  auto& state = context_.state;
  // Positions read on another arrangement of displays must not be restored.
  state.undoSnapshot.reset();
  displayConnections_.latestObservedDisplayUUIDs = screenUUIDs();
  // The panel's "Applied" badge holds only for the displays connected now.
  state.currentDisplayUUIDs = displayConnections_.latestObservedDisplayUUIDs;
  observedScreenGeometrySignature_ = signature;
  ++generation_;
  resolution_.retryAttempts = 0;
  lastAppliedSignature_.reset();
  // A restore already running targets the old arrangement, so it is cancelled and its operation
  // transition finished here.
  if (const auto& token = context_.activeRestoreCancellation) {
    token->cancel();
    context_.services.operationTransition.finish(false, true);
  }
  // Only marks the check pending; screenChanged or runPending starts it.
  if (state.automationEnabled || state.notificationsEnabled) pending_ = true;
  context_.changed();
}

// Only with both restore-after-wake and automation on does a wake start a strong workspaceResume
// check, with a fresh retry budget.
void AutomaticApplyController::resume() {
  context_.refreshSetupStatus();
  const auto& state = context_.state;
  if (state.restoreAfterWakeEnabled && state.automationEnabled) {
    resolution_.retryAttempts = 0;
    request(AutomaticTopologyCheckReason::workspaceResume);
  }
}

void AutomaticApplyController::request(AutomaticTopologyCheckReason reason) {
  if (!runsChecks_) return;
  const auto& state = context_.state;
  if (!state.automationEnabled && !state.notificationsEnabled) return;
  // While busy or mid-check the request is queued. A queued strong reason is never replaced; a
  // weak one is overwritten. Example: queued workspaceResume, then displayChange arrives:
  // workspaceResume stays.
  if (state.isBusy || state.topologyCheckInProgress) {
    pending_ = true;
    if (!pendingReason_ || !isStrongReason(*pendingReason_)) pendingReason_ = reason;
    return;
  }
  // Without a window system no check starts; the decision is reported with the current screen
  // count.
  if (context_.runtime.backend.windowSystem == nullptr) {
    report(AutomaticApplyReason::windowSystemUnavailable, {screenCount(), std::nullopt});
    context_.changed();
    return;
  }
  cancelRetry();
  // A queued strong reason outranks the one asked for now, since the queue is cleared and only one
  // check runs.
  const auto effective =
      pendingReason_ && isStrongReason(*pendingReason_) ? *pendingReason_ : reason;
  pending_ = false;
  pendingReason_.reset();
  // Set before the wait begins so later requests queue; stabilized clears it.
  setInProgress(true);

  auto& services = context_.services;
  const Check check{effective, generation_, services.clock.now()};
  auto* windowSystem = context_.runtime.backend.windowSystem;
  auto* screens = context_.runtime.backend.screens;
  // The wait's steps run later on the main loop; they hold the runtime alive and find out through
  // the model's lifetime whether there is still anyone to answer.
  auto read = [windowSystem, screens, keepAlive = context_.runtime.owner] {
    return readDisplayTopology(*windowSystem, *screens);
  };
  // Tells the wait to stop early once the model is gone or the generation was bumped by a geometry
  // change or dropRunningCheck.
  auto stillCurrent = [alive = context_.lifetime(), this, generation = check.generation] {
    return !alive.expired() && generation_ == generation;
  };
  // The handle is kept so cancelRetry's neighbour, the destructor, can cancel it; whileAlive
  // delivers the result only while the model lives.
  stabilization_ = waitForStableDisplayTopology(
      services.mainLoop, services.clock, std::move(read), std::move(stillCurrent),
      context_.whileAlive<Outcome<DisplayTopologyReading>>(
          [this, check](Outcome<DisplayTopologyReading> outcome) {
            stabilized(check, std::move(outcome));
          }));
}

void AutomaticApplyController::stabilized(const Check& check,
                                          Outcome<DisplayTopologyReading> outcome) {
  // Cleared first so the runPending and request calls below are not queued behind this very check.
  setInProgress(false);
  const auto elapsed = context_.services.clock.now() - check.started;
  // Truncated to whole milliseconds and clamped at zero: 1.9 ms elapsed reports 1.
  const auto milliseconds = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  // A newer change (or the user) voided this check; whatever it asked for comes next.
  if (generation_ != check.generation) {
    runPending();
    return;
  }
  if (outcome.succeeded()) {
    decide(check, outcome.get(), milliseconds);
  } else {
    stabilizationFailed(check, outcome.error(), milliseconds);
  }
  context_.changed();
}

// Gate order: stable displays are recorded first (badge, connection notification) whatever
// follows; then automation off, unstable Space order, busy, already applied, and only then layout
// resolution.
void AutomaticApplyController::decide(const Check& check, const DisplayTopologyReading& reading,
                                      std::int64_t milliseconds) {
  auto& state = context_.state;
  auto& services = context_.services;
  const auto displays = topologyDisplayUUIDs(reading);
  const Grounds grounds{static_cast<std::int64_t>(displays.size()), milliseconds};
  handleStableDisplays(displays);

  // Notifications alone ran this check; the queue is cleared since there is nothing to apply.
  if (!state.automationEnabled) {
    report(AutomaticApplyReason::automationDisabled, grounds);
    pending_ = false;
    context_.refresh();
    return;
  }
  state.spaceOrderSafetyStatus = services.spaceOrderPolicyChecker.currentStatus();
  if (state.spaceOrderSafetyStatus == SpaceOrderSafetyStatus::automaticRearrangementEnabled) {
    report(AutomaticApplyReason::spaceOrderUnstable, grounds);
    runPending();
    return;
  }
  // pending_ stays set instead of runPending, which would return at once while busy; a later
  // runPending repeats the check once the model is idle.
  if (state.isBusy) {
    report(AutomaticApplyReason::operationInProgress, grounds);
    pending_ = true;
    return;
  }
  auto signature = topologySignature(reading.displays);
  // Example: a startup check whose signature equals the last applied one stops here; a
  // workspaceResume check on the same signature applies again.
  if (mayBeAlreadyApplied(check.reason) && lastAppliedSignature_ == signature) {
    report(AutomaticApplyReason::alreadyApplied, grounds);
    runPending();
    return;
  }

  context_.refresh();
  auto resolution = resolution_.resolve(state.profiles, displays);
  switch (resolution.kind) {
    case AutomaticProfileResolution::Kind::matched: {
      auto layout = std::move(*resolution.profile);
      // Applies only with a space creator and accessibility trust. The owed notification flag is
      // passed to the starter and cleared, so no report from here delivers it as well.
      if (context_.runtime.backend.spaceCreator != nullptr &&
          services.accessibility.isProcessTrusted()) {
        // Counted as the layout has them, which are exactly the connected ones.
        report(AutomaticApplyReason::matchedProfile,
               {static_cast<std::int64_t>(layout.displayUUIDs().size()), milliseconds});
        const bool notifyOutcome = outcomeNotificationPending_;
        outcomeNotificationPending_ = false;
        startApply_(std::move(layout), std::move(signature), notifyOutcome);
        return;
      }
      // Records the lost trust in state and names the layout in the report.
      state.accessibilityTrusted = false;
      report(AutomaticApplyReason::accessibilityPermissionMissing,
             {grounds.displayCount, milliseconds, layout.name});
      runPending();
      return;
    }
    case AutomaticProfileResolution::Kind::retry:
      // More displays may still be arriving: look again shortly, silently.
      context_.setNotice(std::nullopt);
      scheduleTopologyRetry(timing_.retryDelay, AutomaticTopologyCheckReason::retry);
      return;
    case AutomaticProfileResolution::Kind::unmatched:
      report(AutomaticApplyReason::noMatchingLayout, grounds);
      runPending();
      return;
  }
}

// Up to maximumRetryAttempts quiet retries at retryDelay, sharing the counter with resolution
// retries; after that one report and a slow retry with the counter reset, so the cycle repeats.
void AutomaticApplyController::stabilizationFailed(const Check& check,
                                                   const std::exception_ptr& error,
                                                   std::int64_t milliseconds) {
  // With automation off there is no retry and nothing stays queued.
  if (!context_.state.automationEnabled) {
    report(AutomaticApplyReason::automationDisabled, {screenCount(), milliseconds});
    pending_ = false;
    return;
  }
  // The displays are still settling: the same patience as for displays that are still arriving.
  if (resolution_.retryAttempts < resolution_.maximumRetryAttempts) {
    ++resolution_.retryAttempts;
    context_.setNotice(std::nullopt);
    scheduleTopologyRetry(timing_.retryDelay, retryOf(check.reason));
    return;
  }
  resolution_.retryAttempts = 0;
  report(AutomaticApplyReason::topologyStabilizationFailed,
         {screenCount(), milliseconds, {}, error});
  // The notice says Stowmere will try again shortly: it does, a little later, the same check,
  // until the displays settle, a change of displays or the user starts another check, or
  // automatic apply is turned off.
  scheduleTopologyRetry(timing_.unsettledRetryDelay, retryOf(check.reason));
}

void AutomaticApplyController::scheduleTopologyRetry(Duration delay,
                                                     AutomaticTopologyCheckReason reason) {
  // Cancelled first so only one retry is ever scheduled; automation is checked again when it
  // fires, since it may be off by then.
  cancelRetry();
  retryTask_ =
      context_.services.mainLoop.postAfter(delay, context_.whileAlive([this, reason] {
        if (context_.state.automationEnabled) request(reason);
      }));
}

void AutomaticApplyController::applyStoppedByDisplayChange(std::int64_t displayCount) {
  report(AutomaticApplyReason::applyStoppedByDisplayChange, {displayCount, std::nullopt});
}

// Forgets the applied layout when its displays differ from the stable ones, then mirrors its name
// into state. A real connection change arms the outcome notification when notifications and
// automation are both on, and announces itself at once if notifications are on.
void AutomaticApplyController::handleStableDisplays(const std::set<std::string>& displays) {
  auto& tracker = context_.appliedProfileTracker;
  if (!tracker.displayUUIDs || *tracker.displayUUIDs != displays) tracker.reset();
  context_.state.appliedProfileName = tracker.profileName;

  const auto change = displayConnections_.recordStableDisplays(displays);
  if (change.kind == DisplayConnectionChange::Kind::none) return;
  const auto& state = context_.state;
  outcomeNotificationPending_ = state.notificationsEnabled && state.automationEnabled;
  if (state.notificationsEnabled) {
    const auto description = describeConnectionChange(change);
    context_.services.notificationService.deliver(description.title, description.body);
  }
}

// Delivers at most once per arming; the flag is consumed even when notifications were turned off,
// so nothing stale goes out later.
void AutomaticApplyController::deliverOutcomeNotification(const std::string& title,
                                                          const std::string& body) {
  if (!outcomeNotificationPending_) return;
  outcomeNotificationPending_ = false;
  if (context_.state.notificationsEnabled)
    context_.services.notificationService.deliver(title, body);
}

// Switching on resyncs both display sets, so displays that changed while notifications were off
// are not announced later.
void AutomaticApplyController::notificationsSwitched(bool on) {
  if (!on) {
    outcomeNotificationPending_ = false;
    return;
  }
  const auto displays = screenUUIDs();
  displayConnections_.stableDisplayUUIDs = displays;
  displayConnections_.latestObservedDisplayUUIDs = displays;
}

// Every decision reaches telemetry, the log and the decided handler. Only failure reasons get a
// support code, from the stored error or, without one, a windowSystemUnavailable error. Notice and
// notification from tellingOf are each optional.
void AutomaticApplyController::report(AutomaticApplyReason reason, const Grounds& grounds) {
  const AutomaticApplyDecision decision{reason, grounds.displayCount, automaticProfileCount(),
                                        grounds.stabilizationMilliseconds};
  telemetry_.automaticApplyDecision(resultName(resultOf(reason)), reasonName(reason),
                                    decision.displayCount, decision.automaticLayoutCount,
                                    decision.stabilizationMilliseconds);
  context_.services.logging.info("AutomaticApply", decisionLine(decision));
  context_.decided(decision);

  DecisionFacts facts{grounds.layout, {}, std::nullopt};
  if (reportsFailure(reason)) {
    const auto operation = telemetryOperations::stabilizeDisplayTopology;
    if (grounds.failure) {
      facts.failure = describeFailure(grounds.failure);
      facts.supportCode = telemetry_.failed(grounds.failure, operation);
    } else {
      facts.supportCode = telemetry_.failed(
          StowmereError::of(StowmereError::Case::windowSystemUnavailable), operation);
    }
  }
  const auto telling = tellingOf(reason, facts);
  if (telling.notice) context_.setNotice(telling.notice);
  if (telling.notification)
    deliverOutcomeNotification(telling.notification->title, telling.notification->body);
}

// Does nothing unless something is queued and the model is idle. handleScreenGeometryChange queues
// without a reason, which defaults to displayChange.
void AutomaticApplyController::runPending() {
  const auto& state = context_.state;
  if (!pending_ || state.isBusy || state.topologyCheckInProgress) return;
  const auto reason = pendingReason_.value_or(AutomaticTopologyCheckReason::displayChange);
  pending_ = false;
  pendingReason_.reset();
  request(reason);
}

void AutomaticApplyController::setInProgress(bool inProgress) {
  context_.state.topologyCheckInProgress = inProgress;
  context_.changed();
}

// A running check sees the new generation in stillCurrent and in stabilized and drops its result;
// the retry task is left alone.
void AutomaticApplyController::dropRunningCheck() {
  ++generation_;
  pending_ = false;
  pendingReason_.reset();
}

// The handle is reset after cancelling so the old task is no longer held.
void AutomaticApplyController::cancelRetry() {
  retryTask_.cancel();
  retryTask_ = {};
}

}  // namespace stowmere

#pragma once

// Automatic apply: when displays are connected or disconnected, after wake or unlock, when
// automatic apply is switched on, and once at start, the model waits until the displays have
// settled, tells the user what changed, picks the layout assigned to the connected displays and
// applies it. This controller holds the monitors that feed it, the queue of checks (a check asked
// for while an operation or another check runs waits, keeping the strongest reason, and runs once
// the model is idle), the decision (automatic_decisions.h) and its report, the retries, and the
// memory that stops the same layout from being re-applied to an unchanged topology.
// Everything runs on the main loop; a newer event voids a running check through the topology
// generation.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/automatic_decisions.h"
#include "app/model_context.h"
#include "app/telemetry_observer.h"
#include "automation/automatic_profile_resolution.h"
#include "automation/display_topology.h"
#include "automation/display_topology_monitor.h"
#include "automation/workspace_lifecycle_monitor.h"
#include "platform/background_runner.h"
#include "platform/scheduler.h"

namespace stowmere {

// How long the automatic checks wait, as the application configures them.
struct AutomaticApplyTiming {
  Duration topologyDebounce = std::chrono::milliseconds(300);
  Duration resumeDebounce = std::chrono::seconds(1);
  Duration retryDelay = std::chrono::milliseconds(800);
  // After displays that never settled were reported, the next try.
  Duration unsettledRetryDelay = std::chrono::seconds(10);
};

class AutomaticApplyController {
 public:
  // Starts the apply of a matched layout, which the check decided may start (the model's shared
  // apply path): the layout, the topology signature it is applied on, and whether an outcome
  // notification is owed.
  using AutomaticApplyStarter =
      std::function<void(StowmereProfile layout, std::string signature, bool notifyOutcome)>;

  // A model that runs one command and ends (the command-line tool's) passes `runsChecks` false:
  // reacting to the displays is the agent's job, and a check it started would be abandoned
  // half-way.
  AutomaticApplyController(ModelContext& context, TelemetryObserver& telemetry, bool runsChecks,
                           AutomaticApplyStarter startApply, AutomaticApplyTiming timing = {});
  ~AutomaticApplyController();
  AutomaticApplyController(const AutomaticApplyController&) = delete;
  AutomaticApplyController& operator=(const AutomaticApplyController&) = delete;

  // Takes the first look at the screens, once the runtime is configured: changes are counted from
  // here on.
  void observeInitialScreens();
  // Creates and starts the display and wake/unlock monitors over the runtime's notifiers (only
  // for a model that runs checks).
  void startMonitors();

  // The display monitor's handlers: every notification, and its debounced check. Each says
  // whether the monitor should go on (schedule a check; look again later).
  bool screenActivity();
  bool screenChanged();
  // The displays changed shape (connected, moved, rescaled): what was known of them is void.
  void handleScreenGeometryChange(const std::string& signature);
  // After wake or after the session became active again, debounced.
  void resume();

  void request(AutomaticTopologyCheckReason reason);
  void runPending();
  // The running check drops its result and nothing stays queued: the user acted, or turned
  // automatic apply off.
  void dropRunningCheck();
  void cancelRetry();
  void resetRetryAttempts() { resolution_.retryAttempts = 0; }
  // The automatic apply the checks started was stopped by a change of displays before it
  // finished: reported as a deferral to the check that is pending.
  void applyStoppedByDisplayChange(std::int64_t displayCount);
  void noteAppliedSignature(std::string signature) { lastAppliedSignature_ = std::move(signature); }
  // Notifications were switched: off drops the owed outcome notification; on counts display
  // changes from the displays connected now.
  void notificationsSwitched(bool on);

  bool pending() const { return pending_; }
  std::optional<AutomaticTopologyCheckReason> pendingReason() const { return pendingReason_; }
  std::int64_t generation() const { return generation_; }
  const std::optional<std::string>& lastAppliedSignature() const { return lastAppliedSignature_; }
  std::int64_t automaticProfileCount() const;
  bool awaitingScreenGeometryChange() const { return awaitingScreenGeometryChange_; }
  bool outcomeNotificationPending() const { return outcomeNotificationPending_; }
  const AutomaticProfileResolutionCoordinator& resolution() const { return resolution_; }
  const StableDisplayConnectionCoordinator& displayConnections() const {
    return displayConnections_;
  }

 private:
  struct Check {
    AutomaticTopologyCheckReason reason;
    std::int64_t generation = 0;
    MonotonicTime started;
  };

  // What a decision was made on, for its report.
  struct Grounds {
    std::int64_t displayCount = 0;
    std::optional<std::int64_t> stabilizationMilliseconds{};
    std::string layout{};          // the matched layout, where the decision names it
    std::exception_ptr failure{};  // what failed, where the decision reports a failure
  };
  // Reports a decision from the one place: telemetry and the log, the model's decision handler
  // (the agent's followers), the failure report, the notice and the owed notification.
  void report(AutomaticApplyReason reason, const Grounds& grounds);

  void stabilized(const Check& check, Outcome<DisplayTopologyReading> outcome);
  void decide(const Check& check, const DisplayTopologyReading& reading, std::int64_t milliseconds);
  void stabilizationFailed(const Check& check, const std::exception_ptr& error,
                           std::int64_t milliseconds);
  void scheduleTopologyRetry(Duration delay, AutomaticTopologyCheckReason reason);
  void handleStableDisplays(const std::set<std::string>& displays);
  void deliverOutcomeNotification(const std::string& title, const std::string& body);
  void setInProgress(bool inProgress);
  std::string screenGeometrySignature() const;
  std::set<std::string> screenUUIDs() const;
  std::int64_t screenCount() const;

  ModelContext& context_;
  TelemetryObserver& telemetry_;
  bool runsChecks_;
  AutomaticApplyStarter startApply_;
  AutomaticApplyTiming timing_;

  bool pending_ = false;
  std::optional<AutomaticTopologyCheckReason> pendingReason_;
  std::int64_t generation_ = 0;
  std::optional<std::string> lastAppliedSignature_;
  TaskHandle retryTask_;
  TaskHandle stabilization_;
  AutomaticProfileResolutionCoordinator resolution_;
  StableDisplayConnectionCoordinator displayConnections_;
  std::string observedScreenGeometrySignature_;
  bool awaitingScreenGeometryChange_ = false;
  bool outcomeNotificationPending_ = false;
  std::unique_ptr<DisplayTopologyMonitor> topologyMonitor_;
  std::unique_ptr<WorkspaceLifecycleMonitor> workspaceMonitor_;
};

}  // namespace stowmere

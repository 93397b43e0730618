#pragma once

// The one model behind every user action and every automatic reaction: it holds what the user
// interface shows, owns the working services, reads and writes the preferences, and runs the
// layout commands. It lives on the main loop: every command is called there and returns at once;
// long work (capture and saving, applying, undoing) runs on the background runner and its result
// is handed back to the main loop before any field changes. Only one such operation runs at a
// time (`isBusy`).

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_types.h"
#include "app/applied_profile_tracker.h"
#include "app/automation_hooks.h"
#include "app/launch_at_login.h"
#include "app/notifications.h"
#include "app/preferences.h"
#include "app/product_telemetry.h"
#include "app/runtime_services.h"
#include "app/space_order.h"
#include "app/system_access.h"
#include "model/notice.h"
#include "model/profile.h"
#include "model/restore_cancellation.h"
#include "model/restore_report.h"
#include "platform/background_runner.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "restore/restore_engine.h"

namespace stowmere {

// Everything the user interface reads. Views re-read it when the model reports a change.
struct AppModelState {
  std::vector<StowmereProfile> profiles;  // the store's order: newest first
  std::string profileName;                // the new-layout name field
  std::optional<UserNotice> notice;
  bool isBusy = false;
  std::optional<std::string> busyLabel;
  bool isSavingLayout = false;
  bool accessibilityTrusted = false;
  std::string runtimeMessage;
  bool runtimeReady = false;
  bool automationEnabled = true;
  bool notificationsEnabled = true;
  bool diagnosticsSharingEnabled = false;
  bool restoreAfterWakeEnabled = true;
  LaunchAtLoginStatus launchAtLoginStatus = LaunchAtLoginStatus::disabled;
  StowmereOnboardingStep onboardingStep = StowmereOnboardingStep::welcome;
  bool separateSpacesEnabled = true;
  SpaceOrderSafetyStatus spaceOrderSafetyStatus = SpaceOrderSafetyStatus::stable;
  std::int64_t connectedDisplayCount = 0;
  std::map<std::string, std::string> connectedDisplayNamesByUUID;
  std::optional<std::string> appliedProfileName;
  std::optional<RestoreUndoSnapshot> undoSnapshot;
  std::set<std::string> profilesWithPreviousVersion;
  bool topologyCheckInProgress = false;
  // The report of the last apply that ended with one; what `stowmere apply --json` prints.
  std::optional<RestoreReport> lastRestoreReport;
  friend bool operator==(const AppModelState&, const AppModelState&) = default;
};

// The model's collaborators, handed over by reference; all outlive the model.
struct AppModelCollaborators {
  PreferencesStoring& preferences;
  UserNotificationDelivering& notificationService;
  LaunchAtLoginServicing& launchAtLoginService;
  ProductTelemetryServicing& productTelemetry;
  SpaceOrderPolicyChecking& spaceOrderPolicyChecker;
  AccessibilityAccessRequesting& accessibility;
  SystemSettingsOpening& systemSettings;
  RuntimeServicesConfiguring& runtime;
  ModelMonitoring& monitors;
  AutomaticTopologyChecking& topologyChecker;
  RestoreTransitionControlling& operationTransition;
  Scheduler& mainLoop;
  BackgroundRunning& background;
  Clock& clock;
};

class AppModel {
 public:
  // Creates the model and starts it: preferences, runtime services, the first refresh, the
  // monitors and the start-up topology check. A model that runs one command and ends (the
  // command-line tool's) passes `runsAutomaticChecks` false: reacting to the displays is the
  // agent's job, and a check it started would be abandoned half-way.
  explicit AppModel(const AppModelCollaborators& collaborators, bool runsAutomaticChecks = true);
  ~AppModel();
  AppModel(const AppModel&) = delete;
  AppModel& operator=(const AppModel&) = delete;

  const AppModelState& state() const { return state_; }
  // Called on the main loop after every change of `state()`.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

  // Runtime, setup and settings.
  void refresh();
  void refreshSetupStatus();
  void setAutomationEnabled(bool on);
  void setNotificationsEnabled(bool on);
  void setRestoreAfterWakeEnabled(bool on);
  void setDiagnosticsSharingEnabled(bool on);
  void requestAccessibilityAccess();
  void openSystemSettings();
  std::string displayName(const std::string& uuid, const std::optional<std::string>& savedName,
                          std::int64_t number) const;
  bool shouldAskForDiagnostics();
  static std::string supportCodeMessage(const std::string& message,
                                        const std::optional<std::string>& code);

  // Login item and onboarding.
  void setLaunchAtLoginEnabled(bool on);
  void advanceOnboarding();
  void completeOnboarding();

  // Layout commands. They take the layout by value: the caller's copy is usually an element of
  // `profiles`, which the command itself replaces when it refreshes.
  void setProfileName(std::string name);
  void saveCurrentLayout();
  void updateProfile(StowmereProfile profile);
  void renameProfile(StowmereProfile profile, const std::string& newName);
  void deleteProfile(StowmereProfile profile);
  void recoverPreviousVersion(StowmereProfile profile);
  void setAutomaticApply(StowmereProfile profile, bool on);
  void applyProfile(StowmereProfile profile);
  void performApply(StowmereProfile profile, bool automatic, std::optional<std::string> signature,
                    bool notifyOutcome, std::optional<std::int64_t> stabilizationMilliseconds);
  void cancelActiveRestore(const std::shared_ptr<RestoreCancellationToken>& token);
  void undoLastLayout();
  bool ensureSpaceOrderIsStable();
  static std::string phaseLabel(RestoreProgress::Phase phase);
  static std::string restoreSummary(std::int64_t placed, std::int64_t notPlaced);

  // Automatic checks: queued while an operation runs, run once the model is idle.
  void requestTopologyCheck(AutomaticTopologyCheckReason reason);
  void runPendingTopologyCheck();
  // For the automatic check while it runs: a running check makes other checks wait.
  void setTopologyCheckInProgress(bool inProgress);
  // The panel's dismiss button on the notice card.
  void dismissNotice();

  // Internal state the automatic checks and tests look at.
  bool pendingTopologyCheck() const { return pendingTopologyCheck_; }
  std::optional<AutomaticTopologyCheckReason> pendingTopologyCheckReason() const {
    return pendingTopologyCheckReason_;
  }
  std::int64_t topologyGeneration() const { return topologyGeneration_; }
  const std::optional<std::string>& lastAppliedSignature() const { return lastAppliedSignature_; }
  const std::shared_ptr<RestoreCancellationToken>& activeRestoreCancellation() const {
    return activeRestoreCancellation_;
  }
  bool hasWindowSystem() const { return runtime_.windowSystem != nullptr; }
  bool hasProfileStore() const { return runtime_.profileStore != nullptr; }
  const AppliedProfileTracker& appliedProfileTracker() const { return appliedProfileTracker_; }

 private:
  struct ApplyOutcome {
    std::optional<RestoreUndoSnapshot> snapshot;
    std::optional<RestoreReport> report;
    std::exception_ptr error;
  };

  void configureRuntimeServices();
  void setNotice(std::optional<UserNotice> notice);
  void failureNotice(const std::string& message);
  void changed();
  void writeBoolean(std::string_view key, bool value);
  void storeOnboardingStep(StowmereOnboardingStep step);
  std::optional<std::string> reportError(const std::exception_ptr& error,
                                         std::string_view operation,
                                         const ProductTelemetryProperties& properties = {});
  void captureAppOpened();
  // Starts a save or an update: checks that one may run now and shows the model busy. False when
  // it may not run (a notice may say why).
  bool beginCapture(const std::string& busyLabel);
  // Ends a save or an update on the main loop: clears the busy state and, when the capture or the
  // store failed, shows and reports why. True when the layout was stored.
  bool finishCapture(const std::exception_ptr& error, std::string_view operation);
  std::map<std::string, std::string> connectedDisplayNames();
  void recordApplied(const StowmereProfile& profile);
  void cancelTopologyRetry();
  void reportAutomaticApplyDecision(std::string_view result, std::string_view reason,
                                    std::int64_t displayCount,
                                    std::optional<std::int64_t> stabilizationMilliseconds);
  void finishApply(const StowmereProfile& profile, bool automatic,
                   const std::optional<std::string>& signature, bool notifyOutcome,
                   const std::shared_ptr<RestoreCancellationToken>& token, std::int64_t generation,
                   MonotonicTime startedAt,
                   const std::shared_ptr<RestorePhaseTimingCollector>& timing,
                   ApplyOutcome outcome);
  // Runs `task` on the main loop unless the model is gone by then.
  std::function<void()> onMainLoop(std::function<void()> task);

  AppModelCollaborators services_;
  bool runsAutomaticChecks_;
  AppModelState state_;
  RuntimeServices runtime_;
  std::function<void()> changed_;

  bool pendingTopologyCheck_ = false;
  std::optional<AutomaticTopologyCheckReason> pendingTopologyCheckReason_;
  std::int64_t topologyGeneration_ = 0;
  std::optional<std::string> lastAppliedSignature_;
  std::shared_ptr<RestoreCancellationToken> activeRestoreCancellation_;
  TaskHandle topologyRetryTask_;
  std::int64_t automaticRetryAttempts_ = 0;
  AppliedProfileTracker appliedProfileTracker_;
  // Tasks posted to the main loop hold this weakly: a task that finds the model gone does nothing.
  std::shared_ptr<AppModel*> lifetime_;
};

}  // namespace stowmere

#pragma once

// The one model behind every user action and every automatic reaction: it holds what the user
// interface shows (`AppModelState`) and is the façade the views and the command-line tool call.
// The work sits in controllers with one concern each: setup and settings, the layout library,
// applying and undoing, the queue of automatic checks, and the telemetry observer.
//
// It lives on the main loop: every command is called there and returns at once; long work
// (capture and saving, applying, undoing) runs on the background runner and its result is handed
// back to the main loop before any field changes. Only one such operation runs at a time
// (`isBusy`).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/apply_controller.h"
#include "app/automatic_apply.h"
#include "app/layout_library.h"
#include "app/model_context.h"
#include "app/setup_controller.h"
#include "app/telemetry_observer.h"
#include "texts/layout_details.h"

namespace stowmere {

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

  const AppModelState& state() const { return context_.state; }
  // Called on the main loop after every change of `state()`.
  void setChangeHandler(std::function<void()> handler) {
    context_.changeHandler = std::move(handler);
  }

  // Runtime, setup and settings.
  void refresh();
  void refreshSetupStatus() { setup_.refreshSetupStatus(); }
  // Re-reads the setup now and keeps polling while it is incomplete (the panel, when it opens).
  void restartSetupPolling() { setup_.restartSetupPolling(); }
  void setAutomationEnabled(bool on) { setup_.setAutomationEnabled(on); }
  void setNotificationsEnabled(bool on) { setup_.setNotificationsEnabled(on); }
  void setRestoreAfterWakeEnabled(bool on) { setup_.setRestoreAfterWakeEnabled(on); }
  void setDiagnosticsSharingEnabled(bool on) { setup_.setDiagnosticsSharingEnabled(on); }
  void requestAccessibilityAccess() { setup_.requestAccessibilityAccess(); }
  void openSystemSettings() { setup_.openSystemSettings(); }
  // The saved name, else the connected screen's name, else "Display N".
  std::string displayName(const std::string& uuid, const std::optional<std::string>& savedName,
                          std::int64_t number) const;
  // `displayName` for the texts that name displays; valid as long as the model.
  texts::DisplayNaming displayNaming() const {
    return [this](const std::string& uuid, const std::optional<std::string>& savedName,
                  std::int64_t number) { return displayName(uuid, savedName, number); };
  }
  bool shouldAskForDiagnostics() const { return setup_.shouldAskForDiagnostics(); }
  bool hasDiagnosticsChoice() const { return setup_.hasDiagnosticsChoice(); }

  // Login item and onboarding.
  void setLaunchAtLoginEnabled(bool on) { setup_.setLaunchAtLoginEnabled(on); }
  void openLoginItemSettings() { setup_.openLoginItemSettings(); }
  void advanceOnboarding() { setup_.advanceOnboarding(); }
  void completeOnboarding() { setup_.completeOnboarding(); }

  // Layout commands. They take the layout by value: the caller's copy is usually an element of
  // `profiles`, which the command itself replaces when it refreshes.
  void setProfileName(std::string name) { library_.setProfileName(std::move(name)); }
  void saveCurrentLayout() { library_.saveCurrentLayout(); }
  void updateProfile(StowmereProfile profile) { library_.updateProfile(std::move(profile)); }
  void renameProfile(StowmereProfile profile, const std::string& newName) {
    library_.renameProfile(std::move(profile), newName);
  }
  void deleteProfile(StowmereProfile profile) { library_.deleteProfile(std::move(profile)); }
  void recoverPreviousVersion(StowmereProfile profile) {
    library_.recoverPreviousVersion(std::move(profile));
  }
  void setAutomaticApply(StowmereProfile profile, bool on) {
    library_.setAutomaticApply(std::move(profile), on);
  }
  void applyProfile(StowmereProfile profile) { apply_.applyProfile(std::move(profile)); }
  // What applyProfile would do, without doing it: `lastRestorePlan` and a notice.
  void planApply(StowmereProfile profile) { apply_.planApply(std::move(profile)); }
  void performApply(StowmereProfile profile, bool automatic, std::optional<std::string> signature,
                    bool notifyOutcome, std::optional<std::int64_t> stabilizationMilliseconds) {
    apply_.performApply(std::move(profile), automatic, std::move(signature), notifyOutcome,
                        stabilizationMilliseconds);
  }
  void cancelActiveRestore(const std::shared_ptr<RestoreCancellationToken>& token) {
    apply_.cancelActiveRestore(token);
  }
  void undoLastLayout() { apply_.undoLastLayout(); }
  bool ensureSpaceOrderIsStable() { return setup_.ensureSpaceOrderIsStable(); }
  // The stored layout of that name (trimmed and composed as names are stored), or the not-found
  // error (StowmereError) with the name as given.
  StowmereProfile layoutNamed(const std::string& name) const;

  // Automatic checks: queued while an operation runs, run once the model is idle.
  void requestTopologyCheck(AutomaticTopologyCheckReason reason) { checks_.request(reason); }
  void runPendingTopologyCheck() { checks_.runPending(); }
  // The monitors' handlers: a screen-parameter notification, its debounced check, and the
  // debounced wake or unlock.
  bool handleScreenActivity() { return checks_.screenActivity(); }
  bool handleScreenChange() { return checks_.screenChanged(); }
  void handleResume() { checks_.resume(); }
  // The panel's dismiss button on the notice card.
  void dismissNotice();

  // Internal state the automatic checks and tests look at.
  bool pendingTopologyCheck() const { return checks_.pending(); }
  std::optional<AutomaticTopologyCheckReason> pendingTopologyCheckReason() const {
    return checks_.pendingReason();
  }
  std::int64_t topologyGeneration() const { return checks_.generation(); }
  const std::optional<std::string>& lastAppliedSignature() const {
    return checks_.lastAppliedSignature();
  }
  const std::shared_ptr<RestoreCancellationToken>& activeRestoreCancellation() const {
    return context_.activeRestoreCancellation;
  }
  const AutomaticApplyController& automaticApply() const { return checks_; }
  bool hasWindowSystem() const { return context_.runtime.backend.windowSystem != nullptr; }
  bool hasProfileStore() const { return context_.runtime.profileStore != nullptr; }
  const AppliedProfileTracker& appliedProfileTracker() const {
    return context_.appliedProfileTracker;
  }

 private:
  void configureRuntimeServices();

  ModelContext context_;
  TelemetryObserver telemetry_;
  AutomaticApplyController checks_;
  SetupController setup_;
  LayoutLibrary library_;
  ApplyController apply_;
};

}  // namespace stowmere

#pragma once

// The one model behind every user action and every automatic reaction: it holds what the user
// interface shows (`AppModelState`) and is the façade the views and the command-line tool call.
// The work sits in controllers with one concern each: setup and settings, the layout library,
// applying and undoing, the queue of automatic checks, and the telemetry observer.
//
// It lives on the main loop: every command is called there and returns at once; long work
// (capture and saving, applying, undoing) runs on the background runner and its result is handed
// back to the main loop before any field changes. Only one such operation runs at a time
// (`isBusy`). The commands a client can ask for take a completion that is called once with
// their outcome (command_outcome.h), so whoever asked learns what the command did.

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
  // Called with each notice set from now on (also one set again with the same text), as the
  // change that shows it is reported, before the change handler.
  void setNoticeHandler(std::function<void(const UserNotice&)> handler) {
    context_.setNoticeHandler(std::move(handler));
  }
  // Called with each decision of the automatic checks, as it is made.
  void setDecisionHandler(std::function<void(const AutomaticApplyDecision&)> handler) {
    context_.decisionHandler = std::move(handler);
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
  void saveCurrentLayout(CommandCompletion done = {}) {
    library_.saveCurrentLayout(std::move(done));
  }
  void updateProfile(StowmereProfile profile, CommandCompletion done = {}) {
    library_.updateProfile(std::move(profile), std::move(done));
  }
  void renameProfile(StowmereProfile profile, const std::string& newName,
                     CommandCompletion done = {}) {
    library_.renameProfile(std::move(profile), newName, std::move(done));
  }
  void deleteProfile(StowmereProfile profile, CommandCompletion done = {}) {
    library_.deleteProfile(std::move(profile), std::move(done));
  }
  void recoverPreviousVersion(StowmereProfile profile, CommandCompletion done = {}) {
    library_.recoverPreviousVersion(std::move(profile), std::move(done));
  }
  void setAutomaticApply(StowmereProfile profile, bool on, CommandCompletion done = {}) {
    library_.setAutomaticApply(std::move(profile), on, std::move(done));
  }
  // The outcome has the report when the apply ran to one.
  void applyProfile(StowmereProfile profile, CommandCompletion done = {}) {
    apply_.applyProfile(std::move(profile), std::move(done));
  }
  // What applyProfile would do, without doing it: `lastRestorePlan`, the outcome's plan and a
  // notice.
  void planApply(StowmereProfile profile, CommandCompletion done = {}) {
    apply_.planApply(std::move(profile), std::move(done));
  }
  void cancelActiveRestore(const std::shared_ptr<RestoreCancellationToken>& token) {
    apply_.cancelActiveRestore(token);
  }
  void undoLastLayout(CommandCompletion done = {}) { apply_.undoLastLayout(std::move(done)); }
  // The status, a reading rather than an operation: re-reads the setup and the displays unless an
  // operation is reading the window system right now, then completes at once (the state is the
  // status; the outcome has nothing of its own).
  void refreshStatus(CommandCompletion done);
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
  // Another program changed the layout folder: once it has been quiet for a moment and no
  // operation runs, the layouts are read again, and when that changed which layouts are applied
  // automatically (or on which displays), the configuration-changed check runs.
  void layoutFolderChanged();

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
  // The log the model writes to, for what runs beside it (the agent's requests).
  Logging& logging() { return context_.services.logging; }

 private:
  void configureRuntimeServices();
  void followLayoutFolder();

  TaskHandle folderFollowing_;

  ModelContext context_;
  TelemetryObserver telemetry_;
  AutomaticApplyController checks_;
  SetupController setup_;
  LayoutLibrary library_;
  ApplyController apply_;
};

}  // namespace stowmere

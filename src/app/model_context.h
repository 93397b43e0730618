#pragma once

// What the model's controllers share: the state the views read, the model's collaborators, the
// runtime it works with, which layout the windows are in, and the moves every command makes
// (notices, change reports, hops back to the main loop). One per model, owned by `AppModel`.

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
#include "app/automatic_decisions.h"
#include "app/command_outcome.h"
#include "app/launch_at_login.h"
#include "app/notifications.h"
#include "app/preferences.h"
#include "app/restore_transition.h"
#include "app/runtime_services.h"
#include "app/system_access.h"
#include "automation/applied_profile_tracker.h"
#include "automation/space_order_policy.h"
#include "model/notice.h"
#include "model/profile.h"
#include "model/restore_cancellation.h"
#include "platform/application_activity.h"
#include "platform/background_runner.h"
#include "platform/clock.h"
#include "platform/logging.h"
#include "platform/scheduler.h"
#include "restore/restore_engine.h"
#include "telemetry/product_telemetry.h"

namespace stowmere {

// Everything the user interface reads. Views re-read it when the model reports a change.
struct AppModelState {
  std::vector<StowmereProfile> profiles;  // the store's order: newest first
  std::string profileName;                // the new-layout name field
  // Layout files that are there but can't be read (`stowmere list` names them).
  std::vector<UnreadableProfileFile> unreadableProfileFiles;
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
  // The window manager, where the window system has one of its own (X11), as last read.
  std::optional<WindowManagerDescription> windowManager;
  std::int64_t connectedDisplayCount = 0;
  std::map<std::string, std::string> connectedDisplayNamesByUUID;
  // The displays connected now, as last read with the setup; a layout shows as applied only while
  // they are the ones it was applied to.
  std::set<std::string> currentDisplayUUIDs;
  std::optional<std::string> appliedProfileName;
  std::optional<RestoreUndoSnapshot> undoSnapshot;
  std::set<std::string> profilesWithPreviousVersion;
  bool topologyCheckInProgress = false;
  // The report of the last apply that ended with one; what `stowmere apply --json` prints.
  std::optional<RestoreReport> lastRestoreReport;
  // The plan of the last dry run that ended with one; what `stowmere apply --dry-run` prints.
  std::optional<RestorePlan> lastRestorePlan;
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
  RestoreTransitionControlling& operationTransition;
  Scheduler& mainLoop;
  BackgroundRunning& background;
  Clock& clock;
  Logging& logging;
  // Tells when the user turned to the application's windows; null without any.
  ApplicationActivityNotifying* applicationActivity = nullptr;
};

// The user-facing text of a failure that crossed from the background or a service.
std::string describeFailure(const std::exception_ptr& error);

// "Stowmere can’t manage windows right now. Quit and reopen the app, then try again."
std::string windowsUnmanageableMessage();

// "There’s nothing to undo.": an undo without an apply to undo.
std::string nothingToUndoMessage();

class ModelContext {
 public:
  explicit ModelContext(const AppModelCollaborators& collaborators);
  ModelContext(const ModelContext&) = delete;
  ModelContext& operator=(const ModelContext&) = delete;

  AppModelState state;
  AppModelCollaborators services;
  RuntimeServices runtime;
  AppliedProfileTracker appliedProfileTracker;
  // The token of the running apply or undo; the overlay's cancel action and a display change stop
  // it through this.
  std::shared_ptr<RestoreCancellationToken> activeRestoreCancellation;

  // Shows `notice` (or none). A notice set is news for the notice handler at the next change
  // report, also one set again with the same text.
  void setNotice(std::optional<UserNotice> notice) {
    if (notice) noticeUnreported_ = true;
    state.notice = std::move(notice);
  }
  // Shows the notice and returns it, for the outcome of the command that showed it.
  UserNotice notice(UserNotice::Kind kind, std::string message) {
    setNotice(UserNotice{kind, std::move(message)});
    return *state.notice;
  }
  UserNotice failureNotice(std::string message) {
    return notice(UserNotice::Kind::failure, std::move(message));
  }

  // Tells the views that `state` changed: first the notice handler, when a notice was set since
  // the last report and is still shown, then the change handler.
  void changed() {
    if (noticeUnreported_) {
      noticeUnreported_ = false;
      if (noticeHandler && state.notice) noticeHandler(*state.notice);
    }
    if (changeHandler) changeHandler();
  }
  std::function<void()> changeHandler;
  // Told each notice set from now on, as the change that shows it is reported.
  void setNoticeHandler(std::function<void(const UserNotice&)> handler) {
    noticeHandler = std::move(handler);
    noticeUnreported_ = false;
  }
  std::function<void(const UserNotice&)> noticeHandler;
  // Told each decision of the automatic checks as it is made.
  void decided(const AutomaticApplyDecision& decision) {
    if (decisionHandler) decisionHandler(decision);
  }
  std::function<void(const AutomaticApplyDecision&)> decisionHandler;

  // Re-reads the layouts, the setup and the displays (the model's refresh).
  void refresh() { refresher(); }
  std::function<void()> refresher;
  // Re-reads the setup conditions alone (the model's refreshSetupStatus).
  void refreshSetupStatus() { setupRefresher(); }
  std::function<void()> setupRefresher;

  // The windows are where `profile` has them.
  void recordApplied(const StowmereProfile& profile);
  // Forgets `profile` as the applied layout (deleted, recovered); `nullptr` forgets any.
  void forgetApplied(const StowmereProfile* profile);

  // `task` wrapped to do nothing once the model is gone, for work that comes back later (the
  // background runner's results, main-loop posts, answers of system services).
  std::function<void()> whileAlive(std::function<void()> task) const;
  // Expires when the model is gone.
  std::weak_ptr<void> lifetime() const { return lifetime_; }
  template <typename Argument>
  std::function<void(Argument)> whileAlive(std::function<void(Argument)> task) const {
    return [alive = std::weak_ptr<int>(lifetime_), task = std::move(task)](Argument argument) {
      if (alive.lock()) task(std::move(argument));
    };
  }

 private:
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
  bool noticeUnreported_ = false;
};

}  // namespace stowmere

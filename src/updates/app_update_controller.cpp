/*
 * Connects the build's settings, the stored preference and the framework's updater to the state
 * the settings window reads. The constructor fixes whether the build is configured. `start` then
 * creates the updater once, or publishes why checking is unavailable. The delegate answers consult
 * `operationInProgress_` each time they are asked. Posted work and the updater's observer hold a
 * weak reference to `lifetime_`, so nothing they run touches a destroyed controller.
 */
#include "updates/app_update_controller.h"

#include <exception>

#include "model/localization.h"

namespace stowmere {

AppUpdateController::AppUpdateController(const BundleInformation& information,
                                         PreferencesStoring& preferences, Scheduler& mainLoop,
                                         SoftwareUpdaterCreating* framework)
    : isConfigured_(appUpdateConfiguration(information).has_value()),
      preferences_(preferences),
      mainLoop_(mainLoop),
      framework_(framework) {
  // A choice stored by a build that could update means nothing to one that can't.
  if (isConfigured_) {
    // Absent or unconfigured leaves "check automatically" off.
    state_.automaticallyChecks = booleanPreference(
        preferences_, preferenceKeys::automaticallyCheckForSoftwareUpdates, false);
  }
}

// Cancelling stops a pending relaunch wait; `lifetime_` expiring also drops any step already
// posted.
AppUpdateController::~AppUpdateController() { relaunchTask_.cancel(); }

void AppUpdateController::start(std::function<bool()> operationInProgress) {
  // Kept even when no updater is created, so the delegate answers always have a predicate; a
  // second call only replaces it, because `updater_` is already set.
  operationInProgress_ = std::move(operationInProgress);
  if (!isConfigured_ || updater_) return;
  if (framework_ != nullptr && startedUpdater()) return;
  // The framework's own error means nothing to the user; where to get a new version does.
  state_.unavailableMessage =
      localized("Update checking is unavailable. Please download the latest version from {}.",
                productWebsiteHost);
  state_.canCheckForUpdates = false;
  changed();
}

// Every setting is applied before `start`, so the updater never runs with the framework's
// defaults. Any exception thrown along the way makes this return false.
bool AppUpdateController::startedUpdater() {
  try {
    updater_ = framework_->createUpdater(*this);
    updater_->setAutomaticallyChecksForUpdates(state_.automaticallyChecks);
    updater_->setAutomaticallyDownloadsUpdates(false);
    updater_->setSendsSystemProfile(false);
    // The observer hears the current value at once, so `canCheckForUpdates` is set before the
    // updater starts. Repeated equal values publish no change.
    observation_ = updater_->observeCanCheckForUpdates(
        [this, alive = std::weak_ptr<int>(lifetime_)](bool canCheck) {
          if (alive.expired() || state_.canCheckForUpdates == canCheck) return;
          state_.canCheckForUpdates = canCheck;
          changed();
        });
    updater_->start();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void AppUpdateController::checkForUpdates() {
  if (!isConfigured_ || state_.unavailableMessage || !state_.canCheckForUpdates ||
      operationInProgress_()) {
    return;
  }
  if (updater_) updater_->checkForUpdates();
}

void AppUpdateController::setAutomaticallyChecks(bool value) {
  if (!isConfigured_ || state_.unavailableMessage || !updater_) return;
  // Stored first: a choice that can't be kept changes nothing, rather than the switch and the
  // updater disagreeing with what the next launch reads.
  preferences_.setValue(preferenceKeys::automaticallyCheckForSoftwareUpdates, value);
  state_.automaticallyChecks = value;
  updater_->setAutomaticallyChecksForUpdates(value);
  changed();
}

// Refuses with code 1 while a layout operation runs; otherwise the check goes ahead.
std::optional<UpdateRefusal> AppUpdateController::mayPerformUpdateCheck() {
  if (!operationInProgress_()) return std::nullopt;
  return UpdateRefusal{std::string(updateErrorDomain), updateErrorCodes::operationInProgress,
                       localized("Please wait for the current Stowmere operation to finish, then "
                                 "check for updates again.")};
}

std::optional<UpdateRefusal> AppUpdateController::mayProceedWithUpdate(
    const std::optional<std::string>& downloadAddress) {
  // A missing address is refused just like one that fails the host and path rules.
  if (downloadAddress && isExpectedDownloadAddress(*downloadAddress)) return std::nullopt;
  return UpdateRefusal{
      std::string(updateErrorDomain), updateErrorCodes::unexpectedDownloadAddress,
      localized("This update has an unexpected download address. Please check {} for the latest "
                "version.",
                productWebsiteHost)};
}

bool AppUpdateController::shouldPostponeRelaunch(std::function<void()> continueRelaunch) {
  if (!operationInProgress_()) return false;
  // Only the newest postponed relaunch may continue; the older wait sees its cancelled handle and
  // stops.
  relaunchTask_.cancel();
  relaunchTask_ = TaskHandle(std::make_shared<std::atomic<bool>>(false));
  // The first poll is posted rather than run here, so the framework receives true before
  // `continueRelaunch` can be called.
  later(Duration::zero(),
        [this, task = relaunchTask_, continueRelaunch] { awaitRelaunch(task, continueRelaunch); });
  return true;
}

void AppUpdateController::awaitRelaunch(TaskHandle task, std::function<void()> continueRelaunch) {
  // Without an updater there is nothing to relaunch into; the wait ends silently.
  if (task.isCancelled() || !updater_) return;
  if (operationInProgress_()) {
    // Polls every 200 ms until the operation ends, e.g. an operation lasting 500 ms continues on
    // the third poll.
    later(relaunchPollInterval,
          [this, task, continueRelaunch] { awaitRelaunch(task, continueRelaunch); });
    return;
  }
  continueRelaunch();
}

void AppUpdateController::later(Duration delay, std::function<void()> step) {
  mainLoop_.postAfter(delay, [alive = std::weak_ptr<int>(lifetime_), step = std::move(step)] {
    if (!alive.expired()) step();
  });
}

void AppUpdateController::changed() {
  if (changeHandler_) changeHandler_();
}

}  // namespace stowmere

#pragma once

// Between the application and the update framework: decides whether this build updates itself at
// all, creates and starts the framework's updater, publishes what the settings window shows, and
// answers every question the framework asks, so that updates come only from the product's own
// feed and download host, no check runs while a layout is being applied, and the application is
// never relaunched in the middle of an operation. Everything runs on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle_information.h"
#include "platform/preferences_storing.h"
#include "platform/scheduler.h"
#include "updates/app_update_configuration.h"
#include "updates/software_updating.h"

namespace stowmere {

namespace preferenceKeys {
// The user's choice for automatic update checks; absent means off.
inline constexpr std::string_view automaticallyCheckForSoftwareUpdates =
    "automaticallyCheckForSoftwareUpdates";
}  // namespace preferenceKeys

// The error domain of the refusals the controller gives the framework.
inline constexpr std::string_view updateErrorDomain = "app.stowmere.Stowmere.updates";
namespace updateErrorCodes {
inline constexpr int operationInProgress = 1;
inline constexpr int unexpectedDownloadAddress = 2;
}  // namespace updateErrorCodes

// How often a postponed relaunch asks whether the operation has ended.
inline constexpr Duration relaunchPollInterval = std::chrono::milliseconds(200);

// What the settings window reads; the controller reports every change.
struct AppUpdateState {
  // The framework's updater could start a check now.
  bool canCheckForUpdates = false;
  // "Check automatically".
  bool automaticallyChecks = false;
  // Why update checking is unusable for the rest of the run (the updater didn't start).
  std::optional<std::string> unavailableMessage;
  friend bool operator==(const AppUpdateState&, const AppUpdateState&) = default;
};

class AppUpdateController final : private UpdaterDelegating {
 public:
  // `framework`: the platform's update framework, or null in a build without one (a configured
  // build then finds update checking unavailable when it starts).
  AppUpdateController(const BundleInformation& information, PreferencesStoring& preferences,
                      Scheduler& mainLoop, SoftwareUpdaterCreating* framework);
  ~AppUpdateController() override;
  AppUpdateController(const AppUpdateController&) = delete;
  AppUpdateController& operator=(const AppUpdateController&) = delete;

  // The build's settings allow updates; fixed at creation. When false the settings window says
  // "Update checking isn’t available in this build." and offers neither switch nor button.
  bool isConfigured() const { return isConfigured_; }
  const AppUpdateState& state() const { return state_; }
  // Called after every change of `state()`.
  void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }

  // Once, at launch: `operationInProgress` tells whether a layout operation runs (the model is
  // busy, or gone). A configured build creates the updater and starts it.
  void start(std::function<bool()> operationInProgress);
  // "Check for Updates…": only when configured, usable, able to check, and nothing running.
  void checkForUpdates();
  // "Check automatically": only with a usable updater; otherwise the published value stays as it
  // was, so a switch bound to it springs back. Fails with the preference store's error, and then
  // nothing changes.
  void setAutomaticallyChecks(bool value);

  // The framework's questions, for the platform's adapter.
  UpdaterDelegating& delegate() { return *this; }

 private:
  bool shouldPromptForPermissionToCheckForUpdates() override { return false; }
  std::string feedURLString() override { return std::string(updateFeedURL); }
  std::vector<UpdateFeedParameter> feedParameters(bool) override { return {}; }
  std::set<std::string> allowedChannels() override { return {}; }
  std::vector<std::string> allowedSystemProfileKeys() override { return {}; }
  std::optional<UpdateRefusal> mayPerformUpdateCheck() override;
  std::optional<UpdateRefusal> mayProceedWithUpdate(
      const std::optional<std::string>& downloadAddress) override;
  bool shouldPostponeRelaunch(std::function<void()> continueRelaunch) override;

  // Creates, sets up and starts the framework's updater; false when that failed.
  bool startedUpdater();
  // One step of the wait of a postponed relaunch: lets it go ahead once no operation runs.
  void awaitRelaunch(TaskHandle task, std::function<void()> continueRelaunch);
  // Runs `step` on the main loop after `delay` while this controller lives.
  void later(Duration delay, std::function<void()> step);
  void changed();

  const bool isConfigured_;
  PreferencesStoring& preferences_;
  Scheduler& mainLoop_;
  SoftwareUpdaterCreating* framework_;
  AppUpdateState state_;
  std::function<bool()> operationInProgress_ = [] { return false; };
  std::unique_ptr<SoftwareUpdating> updater_;
  std::shared_ptr<void> observation_;
  // The wait of the postponed relaunch, if any; cancelled when a newer one replaces it.
  TaskHandle relaunchTask_;
  std::function<void()> changeHandler_;
  // Expires with the controller, so that the updater's values and the relaunch wait stop.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace stowmere

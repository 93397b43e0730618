#pragma once

// The platform's application-update framework as the update controller drives it: one updater
// with the framework's own update windows, and the questions it asks its delegate before it
// checks, downloads or relaunches. The framework reads and verifies the feed, downloads, installs
// and relaunches; what it asks and what it is told is decided by portable code.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace stowmere {

// Why the framework must not go on, as it shows or logs it: our update error domain, a code,
// and the message as the localized description.
struct UpdateRefusal {
  std::string domain;
  int code = 0;
  std::string message;
  friend bool operator==(const UpdateRefusal&, const UpdateRefusal&) = default;
};

// A parameter added to the feed's address.
struct UpdateFeedParameter {
  std::string key;
  std::string value;
  std::string displayKey;
  std::string displayValue;
  friend bool operator==(const UpdateFeedParameter&, const UpdateFeedParameter&) = default;
};

// The answers the framework asks the updater's delegate for. Asked on the main thread.
class UpdaterDelegating {
 public:
  virtual ~UpdaterDelegating() = default;
  virtual bool shouldPromptForPermissionToCheckForUpdates() = 0;
  // The feed to read, whatever the build's settings name.
  virtual std::string feedURLString() = 0;
  virtual std::vector<UpdateFeedParameter> feedParameters(bool sendingSystemProfile) = 0;
  // Channels beyond the default one.
  virtual std::set<std::string> allowedChannels() = 0;
  virtual std::vector<std::string> allowedSystemProfileKeys() = 0;
  // Nothing lets the check go ahead.
  virtual std::optional<UpdateRefusal> mayPerformUpdateCheck() = 0;
  // `downloadAddress`: where the found update would be downloaded from, if it says. Nothing lets
  // the framework proceed with the update.
  virtual std::optional<UpdateRefusal> mayProceedWithUpdate(
      const std::optional<std::string>& downloadAddress) = 0;
  // The framework is ready to relaunch after installing. True postpones the relaunch until
  // `continueRelaunch` is called (on the main thread); false lets it relaunch now.
  virtual bool shouldPostponeRelaunch(std::function<void()> continueRelaunch) = 0;
};

// One updater of the framework with its standard user interface. Used on the main thread.
class SoftwareUpdating {
 public:
  virtual ~SoftwareUpdating() = default;
  virtual void setAutomaticallyChecksForUpdates(bool automaticallyChecks) = 0;
  virtual void setAutomaticallyDownloadsUpdates(bool automaticallyDownloads) = 0;
  virtual void setSendsSystemProfile(bool sendsSystemProfile) = 0;
  // Tells `onValue` whether a check can start now: the current value at once, then every new
  // value, until the returned subscription is dropped.
  virtual std::shared_ptr<void> observeCanCheckForUpdates(std::function<void(bool)> onValue) = 0;
  // Starts the updater and its schedule; fails with the framework's error when it can't start.
  virtual void start() = 0;
  // A check the user asked for, with the framework's windows.
  virtual void checkForUpdates() = 0;
};

class SoftwareUpdaterCreating {
 public:
  virtual ~SoftwareUpdaterCreating() = default;
  // The framework's standard updater, not started, asking `delegate` its questions; the user
  // interface gets no delegate. `delegate` outlives the updater.
  virtual std::unique_ptr<SoftwareUpdating> createUpdater(UpdaterDelegating& delegate) = 0;
};

}  // namespace stowmere

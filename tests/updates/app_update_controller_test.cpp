// The update controller over a fake update framework, in virtual time: what it publishes for the
// settings window, when it lets the user check, what it tells the framework, and how a relaunch
// waits for a running operation.

#include "updates/app_update_controller.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

#include "platform/testing/manual_scheduler.h"
#include "platform/testing/virtual_clock.h"
#include "update_test_settings.h"
#include "updates/testing/fake_software_updates.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;

// The message published when no updater can run.
const std::string kUnavailable =
    "Update checking is unavailable. Please download the latest version from stowmere.app.";
// The preference that keeps the user's choice about automatic checks.
const std::string kStoredChoice(preferenceKeys::automaticallyCheckForSoftwareUpdates);

// Each test makes its own controller through create or started. started also starts it with a
// predicate that reads busy, so a test can change busy afterwards and the controller sees the new
// value the next time it asks.
struct UpdateFixture : ::testing::Test {
  AppUpdateController& create(const BundleInformation& information = testing::updatableBuild(),
                              bool withFramework = true) {
    // Passing no framework builds a controller for a build that has none.
    controller = std::make_unique<AppUpdateController>(information, preferences, scheduler,
                                                       withFramework ? &framework : nullptr);
    // Every state change the controller publishes bumps changes.
    controller->setChangeHandler([this] { ++changes; });
    return *controller;
  }
  AppUpdateController& started(const BundleInformation& information = testing::updatableBuild()) {
    create(information).start([this] { return busy; });
    return *controller;
  }
  // The delegate the controller handed to the framework's updater, through which the framework
  // asks its questions.
  UpdaterDelegating& delegate() { return *framework.updater()->delegate; }

  VirtualClock clock;
  ManualScheduler scheduler{clock};
  InMemoryPreferences preferences;
  FakeSoftwareUpdates framework;
  bool busy = false;
  int changes = 0;
  // Declared last, so it is destroyed first, before the scheduler, preferences and framework it
  // was given.
  std::unique_ptr<AppUpdateController> controller;
};

TEST_F(UpdateFixture, AnUnconfiguredBuildNeverCreatesAnUpdaterAndIgnoresTheStoredChoice) {
  // The stored choice is true, and it must stay untouched.
  preferences.setValue(kStoredChoice, true);
  auto information = testing::updatableBuild();
  information.erase(std::string(updateSettingKeys::updatesEnabled));
  auto& updates = started(information);

  // Without updatesEnabled no updater is made and the state stays default. The switch and the
  // check do nothing.
  EXPECT_FALSE(updates.isConfigured());
  EXPECT_EQ(updates.state(), AppUpdateState{});
  EXPECT_TRUE(framework.updaters.empty());
  updates.setAutomaticallyChecks(false);
  updates.checkForUpdates();
  EXPECT_EQ(updates.state(), AppUpdateState{});
  EXPECT_EQ(preferences.values().at(kStoredChoice), PreferenceValue(true));
}

TEST_F(UpdateFixture, StartSetsUpOneUpdaterWithTheStoredChoiceAndMirrorsWhetherItCanCheck) {
  preferences.setValue(kStoredChoice, true);
  framework.initialCanCheck = false;
  auto& updates = create();
  // The stored choice is read when the controller is created, before any updater exists.
  EXPECT_TRUE(updates.state().automaticallyChecks);  // read at creation, before the updater
  updates.start([this] { return busy; });
  // A second start makes no second updater.
  updates.start([this] { return busy; });

  ASSERT_EQ(framework.updaters.size(), 1u);
  const auto& updater = *framework.updater();
  EXPECT_TRUE(updater.started);
  EXPECT_TRUE(updater.automaticallyChecks);
  // The updater is set never to download by itself or send a system profile.
  EXPECT_FALSE(updater.automaticallyDownloads);
  EXPECT_FALSE(updater.sendsSystemProfile);
  // The state mirrors whether the updater can check. Starting with that false publishes nothing,
  // and each flip afterwards publishes once.
  EXPECT_FALSE(updates.state().canCheckForUpdates);

  framework.updater()->setCanCheck(true);
  EXPECT_TRUE(updates.state().canCheckForUpdates);
  EXPECT_EQ(changes, 1);
  framework.updater()->setCanCheck(false);
  EXPECT_FALSE(updates.state().canCheckForUpdates);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(updates.state().unavailableMessage, std::nullopt);
}

// Whether the framework is missing from the build or its updater doesn't start, the user is told
// where to get a new version, and neither the button nor the switch does anything.
TEST_F(UpdateFixture, AnUpdaterThatCannotStartMakesUpdateCheckingUnavailable) {
  for (const bool withFramework : {false, true}) {
    // Every pass resets the framework and the change count, so the build without a framework and
    // the updater that fails to start are each judged alone.
    framework.startFails = true;
    framework.updaters.clear();
    changes = 0;
    auto& updates = create(testing::updatableBuild(), withFramework);
    updates.start([] { return false; });

    EXPECT_TRUE(updates.isConfigured());
    EXPECT_EQ(updates.state().unavailableMessage, kUnavailable) << withFramework;
    EXPECT_FALSE(updates.state().canCheckForUpdates) << withFramework;
    EXPECT_GE(changes, 1) << withFramework;
    // With no running updater, the check and the switch do nothing and the preference is never
    // written.
    updates.checkForUpdates();
    updates.setAutomaticallyChecks(true);
    EXPECT_FALSE(updates.state().automaticallyChecks) << withFramework;
    EXPECT_FALSE(preferences.value(kStoredChoice)) << withFramework;
    if (withFramework) {
      EXPECT_EQ(framework.updater()->checks, 0);
    }
  }
}

TEST_F(UpdateFixture, CheckingForUpdatesNeedsAnUpdaterThatCanCheckAndNoOperationRunning) {
  const struct {
    bool canCheck;
    bool busy;
    int checks;
  } cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 0}};
  for (const auto& c : cases) {
    framework.initialCanCheck = c.canCheck;
    busy = c.busy;
    auto& updates = started();
    updates.checkForUpdates();
    EXPECT_EQ(framework.updater()->checks, c.checks)
        << "can check: " << c.canCheck << ", busy: " << c.busy;
  }
}

// A check the framework asks about on its own schedule is refused while a layout is applied.
TEST_F(UpdateFixture, TheFrameworksChecksAreRefusedWhileAnOperationRuns) {
  started();
  // nullopt lets the framework's own check go ahead. While busy, the check is refused with code 1
  // in the updates error domain.
  EXPECT_EQ(delegate().mayPerformUpdateCheck(), std::nullopt);
  busy = true;
  EXPECT_EQ(delegate().mayPerformUpdateCheck(),
            (UpdateRefusal{"app.stowmere.Stowmere.updates", 1,
                           "Please wait for the current Stowmere operation to finish, then check "
                           "for updates again."}));
}

TEST_F(UpdateFixture, TheSwitchIsStoredAndReachesTheUpdaterOnlyOnceItRuns) {
  auto& updates = create();
  // Before start there is no updater, so the switch springs back and nothing is stored.
  updates.setAutomaticallyChecks(true);  // before start: no updater yet, the switch springs back
  EXPECT_FALSE(updates.state().automaticallyChecks);
  EXPECT_FALSE(preferences.value(kStoredChoice));

  updates.start([] { return false; });
  changes = 0;
  // Once the updater runs, the switch is stored, forwarded to the updater and published once.
  updates.setAutomaticallyChecks(true);
  EXPECT_TRUE(updates.state().automaticallyChecks);
  EXPECT_TRUE(framework.updater()->automaticallyChecks);
  EXPECT_EQ(preferences.value(kStoredChoice), PreferenceValue(true));
  EXPECT_EQ(changes, 1);
  updates.setAutomaticallyChecks(false);
  EXPECT_FALSE(framework.updater()->automaticallyChecks);
  EXPECT_EQ(preferences.value(kStoredChoice), PreferenceValue(false));
}

TEST_F(UpdateFixture, AFoundUpdateMayProceedOnlyFromTheDownloadHost) {
  started();
  // Code 2 refuses an update found anywhere but the download host, or one with no address at all.
  const UpdateRefusal refused{"app.stowmere.Stowmere.updates", 2,
                              "This update has an unexpected download address. Please check "
                              "stowmere.app for the latest version."};
  const struct {
    std::optional<std::string> address;
    std::optional<UpdateRefusal> answer;
  } cases[] = {
      {"https://downloads.stowmere.app/Stowmere-1.2.3.dmg", std::nullopt},
      {"https://stowmere.app/Stowmere-1.2.3.dmg", refused},
      {std::nullopt, refused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(delegate().mayProceedWithUpdate(c.address), c.answer) << c.address.value_or("none");
  }
  // Whatever the build names, the feed is the product's own and nothing about the Mac is sent.
  EXPECT_EQ(delegate().feedURLString(), "https://stowmere.app/updates/stable/appcast.xml");
  // The framework gets no permission prompt, no feed parameters, no system profile keys and no
  // channels to choose from.
  EXPECT_FALSE(delegate().shouldPromptForPermissionToCheckForUpdates());
  EXPECT_TRUE(delegate().feedParameters(true).empty());
  EXPECT_TRUE(delegate().allowedSystemProfileKeys().empty());
  EXPECT_TRUE(delegate().allowedChannels().empty());
}

// The relaunch after an install: at once when nothing runs; otherwise once the operation has
// ended, noticed within one 200 ms poll.
TEST_F(UpdateFixture, ARelaunchWaitsForTheRunningOperationToEnd) {
  started();
  int relaunches = 0;
  // With nothing running, the answer is false and the framework relaunches by itself; the callback
  // is never called.
  EXPECT_FALSE(delegate().shouldPostponeRelaunch([&] { ++relaunches; }));
  scheduler.advanceBy(1s);
  EXPECT_EQ(relaunches, 0);  // the framework relaunches by itself

  busy = true;
  std::optional<MonotonicTime> relaunchedAt;
  // While busy, the relaunch is postponed and the controller keeps the callback to call later.
  EXPECT_TRUE(delegate().shouldPostponeRelaunch([&] {
    ++relaunches;
    relaunchedAt = clock.now();
  }));
  scheduler.advanceBy(3s + 50ms);
  // Still busy after more than three seconds, so nothing is relaunched.
  EXPECT_EQ(relaunches, 0);
  busy = false;
  const auto ended = clock.now();
  scheduler.advanceBy(1s);
  // Once busy goes false, the callback runs exactly once.
  EXPECT_EQ(relaunches, 1);
  ASSERT_TRUE(relaunchedAt);
  // It runs no later than one relaunchPollInterval after the operation ended.
  EXPECT_LE(*relaunchedAt - ended, relaunchPollInterval);
}

TEST_F(UpdateFixture, ANewerRelaunchRequestReplacesTheWaitingOne) {
  started();
  busy = true;
  int first = 0;
  int second = 0;
  ASSERT_TRUE(delegate().shouldPostponeRelaunch([&] { ++first; }));
  scheduler.advanceBy(500ms);
  // A second request made while the first waits replaces it, so only the newer callback runs once
  // busy ends.
  ASSERT_TRUE(delegate().shouldPostponeRelaunch([&] { ++second; }));
  scheduler.advanceBy(500ms);
  busy = false;
  scheduler.advanceBy(1s);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(UpdateFixture, ARelaunchStillWaitingWhenTheControllerGoesIsNeverLetThrough) {
  started();
  busy = true;
  int relaunches = 0;
  ASSERT_TRUE(delegate().shouldPostponeRelaunch([&] { ++relaunches; }));
  scheduler.advanceBy(300ms);
  // Destroying the controller drops the waiting callback and leaves no poll on the scheduler.
  controller.reset();
  busy = false;
  scheduler.advanceBy(1s);
  EXPECT_EQ(relaunches, 0);
  EXPECT_EQ(scheduler.pendingCount(), 0);
}

}  // namespace
}  // namespace stowmere

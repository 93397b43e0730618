// The application as its composition builds it: which runtime a configuration gets, what the
// model says when the window system it needs isn't there, and the update controller beside it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app_model_harness.h"
#include "updates/testing/fake_software_updates.h"
#include "updates/update_test_settings.h"

namespace stowmere {
namespace {

using testing::ModelHarness;

TEST(ApplicationTest, StoredLayoutsAloneWhenNoWindowSystemIsChosenOrBuilt) {
  for (const std::string windowSystem : {"", "x11", "macos"}) {
    ModelHarness harness;
    harness.storeWithoutWindowSystem = true;
    auto& model = harness.start(windowSystem);
    EXPECT_TRUE(model.hasProfileStore()) << windowSystem;
    EXPECT_FALSE(model.hasWindowSystem()) << windowSystem;
    EXPECT_EQ(model.state().runtimeMessage, "Stowmere can’t manage windows right now");
  }
}

TEST(ApplicationTest, WithoutTheStoreAloneNoChoiceMeansNoRuntimeAndTheReason) {
  ModelHarness harness;
  auto& model = harness.start("");
  EXPECT_FALSE(model.hasProfileStore());
  EXPECT_THAT(model.state().runtimeMessage,
              ::testing::StartsWith("No window system to work with: DISPLAY is not set."));
}

TEST(ApplicationTest, AMissingSimulatedDesktopIsNamedInTheRuntimeMessage) {
  ModelHarness harness;
  const auto path = (harness.folder / "absent.json").string();
  auto& model = harness.start("sim:" + path);
  EXPECT_FALSE(model.hasWindowSystem());
  EXPECT_EQ(model.state().runtimeMessage, "The simulated desktop “" + path +
                                              "” doesn’t exist; “stowmere sim init " + path +
                                              "” creates it.");
}

// Applying with no window system to act on: a trusted process is told so, an untrusted one is
// asked for access first.
TEST(ApplicationTest, ApplyWithoutAWindowSystemSaysWhyInsteadOfDoingNothing) {
  struct Case {
    bool trusted;
    std::optional<UserNotice> notice;
    int prompts;
  };
  for (const auto& [trusted, notice, prompts] : {
           Case{true,
                testing::failure("Stowmere can’t manage windows right now. Quit and reopen the "
                                 "app, then try again."),
                0},
           Case{false,
                testing::info("Allow Stowmere in System Settings > Privacy & Security > "
                              "Accessibility."),
                1},
       }) {
    ModelHarness harness;
    harness.start();
    harness.save("Work");
    const auto layout = harness.profile("Work");
    harness.storeWithoutWindowSystem = true;
    harness.accessibility.trusted = trusted;
    auto& model = harness.start("");
    ASSERT_FALSE(model.hasWindowSystem());
    model.dismissNotice();  // the start-up check's, which says the same

    model.applyProfile(layout);
    harness.settle();
    EXPECT_EQ(model.state().notice, notice) << "trusted: " << trusted;
    EXPECT_EQ(harness.accessibility.prompts, prompts) << "trusted: " << trusted;
    EXPECT_FALSE(model.state().isBusy);
  }
}

// Linux leaves updates to the package manager: the application's update controller is
// unconfigured there, whatever a stored choice says.
TEST(ApplicationTest, WithoutUpdateSettingsTheUpdateControllerIsUnconfigured) {
  ModelHarness harness;
  harness.preferences.setValue(preferenceKeys::automaticallyCheckForSoftwareUpdates, true);
  harness.start();
  const auto& updates = harness.application->updates();
  EXPECT_FALSE(updates.isConfigured());
  EXPECT_EQ(updates.state(), AppUpdateState{});
}

// A build that updates itself: the framework's own checks wait while the model applies a layout.
TEST(ApplicationTest, TheUpdateControllerAsksTheModelWhetherAnOperationRuns) {
  ModelHarness harness;
  FakeSoftwareUpdates framework;
  harness.bundleInformation = testing::updatableBuild();
  harness.softwareUpdates = &framework;
  auto& model = harness.start();
  harness.save("Work");
  ASSERT_TRUE(harness.application->updates().isConfigured());
  ASSERT_TRUE(framework.updater() && framework.updater()->started);
  auto& answers = *framework.updater()->delegate;
  EXPECT_EQ(answers.mayPerformUpdateCheck(), std::nullopt);

  model.applyProfile(harness.profile("Work"));
  ASSERT_TRUE(model.state().isBusy);
  const auto refusal = answers.mayPerformUpdateCheck();
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->code, updateErrorCodes::operationInProgress);
  harness.settle();
  EXPECT_EQ(answers.mayPerformUpdateCheck(), std::nullopt);
}

}  // namespace
}  // namespace stowmere

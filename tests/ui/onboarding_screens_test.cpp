// The setup screens: the step header, the access screen's rows and the one action it offers for
// the first unmet condition, the preferences' switches, and what each button and switch asks of
// the model.

#include "ui/panel/onboarding_screens.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_panel_model.h"

namespace stowmere::ui {
namespace {

using ::testing::ElementsAre;
using testing::FakePanelModel;

// There are three numbered steps. Bars fill up to and including the current step, and the complete
// step has no header at all.
TEST(OnboardingScreensTest, TheHeaderCountsTheStepsAndFillsTheBarsUpToTheCurrentOne) {
  struct Case {
    StowmereOnboardingStep step;
    std::array<bool, 3> filled;
    const char* label;
    const char* accessibilityLabel;
  };
  for (const auto& c : std::vector<Case>{{StowmereOnboardingStep::welcome,
                                          {true, false, false},
                                          "Step 1 of 3",
                                          "Setup step 1 of 3"},
                                         {StowmereOnboardingStep::access,
                                          {true, true, false},
                                          "Step 2 of 3",
                                          "Setup step 2 of 3"},
                                         {StowmereOnboardingStep::preferences,
                                          {true, true, true},
                                          "Step 3 of 3",
                                          "Setup step 3 of 3"}}) {
    EXPECT_EQ(onboardingStepHeader(c.step),
              (OnboardingStepHeader{c.filled, c.label, c.accessibilityLabel}))
        << c.label;
  }
  EXPECT_EQ(onboardingStepHeader(StowmereOnboardingStep::complete), std::nullopt);
}

// The conditions are checked in a fixed order: accessibility trust, separate Spaces, then a stable
// Space order. The first unmet one picks the button. Both the separate-Spaces case and the
// rearranging case send the user to System Settings with guidance, and only when all three are met
// does the screen offer Continue.
TEST(OnboardingScreensTest, TheAccessScreenOffersTheActionOfTheFirstUnmetCondition) {
  struct Case {
    bool trusted, separate;
    SpaceOrderSafetyStatus order;
    const char* button;
    OnboardingCommand command;
    bool hasGuidance;
  };
  // These are short aliases that keep each table row on a few lines.
  const auto rearranging = SpaceOrderSafetyStatus::automaticRearrangementEnabled;
  const auto stable = SpaceOrderSafetyStatus::stable;
  for (const auto& c :
       std::vector<Case>{{false, false, rearranging, "Allow Window Control",
                          OnboardingCommand::requestAccessibilityAccess, false},
                         {true, false, rearranging, "Open System Settings",
                          OnboardingCommand::openSystemSettings, true},
                         {true, true, rearranging, "Open System Settings",
                          OnboardingCommand::openSystemSettings, true},
                         {true, true, stable, "Continue", OnboardingCommand::advance, false}}) {
    // Each case starts from a default state and sets only the three fields the access screen
    // reads.
    AppModelState state;
    state.accessibilityTrusted = c.trusted;
    state.separateSpacesEnabled = c.separate;
    state.spaceOrderSafetyStatus = c.order;
    const auto screen = accessScreen(state);
    EXPECT_EQ(screen.action.button, c.button);
    EXPECT_EQ(screen.action.command, c.command) << c.button;
    // Guidance appears only with the System Settings action. Requesting access and continuing
    // carry none.
    EXPECT_EQ(!screen.action.guidance.empty(), c.hasGuidance) << c.button;
    // "Check Again" while anything is unmet; with everything met only "Continue".
    EXPECT_EQ(screen.checkAgain.has_value(), c.command != OnboardingCommand::advance) << c.button;
    // There is one requirement row per condition, in the same order as the checks, so the met
    // flags mirror the inputs.
    std::vector<bool> met;
    for (const auto& requirement : screen.requirements) met.push_back(requirement.met);
    EXPECT_THAT(met, ElementsAre(c.trusted, c.separate, c.order == stable)) << c.button;
  }
}

// A met row shows a green filled checkmark with "Ready", and an unmet row shows a secondary-tinted
// circle with "Required". The third row is not checked here.
TEST(OnboardingScreensTest, ARequirementShowsReadyOrRequired) {
  AppModelState state;
  state.accessibilityTrusted = true;
  state.separateSpacesEnabled = false;
  const auto rows = accessScreen(state).requirements;
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0], (AccessRequirement{"macwindow",
                                        "Move and resize windows",
                                        "Accessibility access is ready",
                                        true,
                                        {"checkmark.circle.fill", Tint::green},
                                        "Ready"}));
  EXPECT_EQ(rows[1], (AccessRequirement{"rectangle.split.2x1",
                                        "Separate Desktops on each display",
                                        "Turn on “Displays have separate Spaces”",
                                        false,
                                        {"circle", Tint::secondary},
                                        "Required"}));
}

// The rows read in the order open at login, automation, restore after wake, notifications. While
// login approval is pending, the first row reads off and the screen offers the approval link.
TEST(OnboardingScreensTest, OpenAtLoginAwaitingApprovalReadsOffAndOffersTheApproval) {
  AppModelState state;
  state.automationEnabled = true;
  state.restoreAfterWakeEnabled = false;
  state.notificationsEnabled = true;
  state.launchAtLoginStatus = LaunchAtLoginStatus::requiresApproval;
  auto screen = preferencesScreen(state);
  std::vector<bool> on;
  for (const auto& row : screen.rows) on.push_back(row.isOn);
  EXPECT_THAT(on, ElementsAre(false, true, false, true));
  EXPECT_EQ(screen.approveLoginItem, "Approve Open at Login in System Settings");

  // Once login is enabled, the row reads on and no approval link is offered.
  state.launchAtLoginStatus = LaunchAtLoginStatus::enabled;
  screen = preferencesScreen(state);
  EXPECT_TRUE(screen.rows[0].isOn);
  EXPECT_EQ(screen.approveLoginItem, std::nullopt);
}

TEST(OnboardingScreensTest, ButtonsAndSwitchesCallTheModel) {
  FakePanelModel model;
  // Check Again makes two calls, refreshSetupStatus and then restartSetupPolling, which is why
  // there are six calls for five commands.
  for (const auto command :
       {OnboardingCommand::advance, OnboardingCommand::requestAccessibilityAccess,
        OnboardingCommand::openSystemSettings, OnboardingCommand::checkAgain,
        OnboardingCommand::openLoginItemSettings}) {
    runOnboardingCommand(model, command);
  }
  // Each switch is flipped from its current value. The expected calls show that a default state
  // has login off and the other three options on.
  for (const auto& row : preferencesScreen(AppModelState{}).rows)
    setSetupOption(model, row.option, !row.isOn);
  EXPECT_THAT(model.calls,
              ElementsAre("advanceOnboarding", "requestAccessibilityAccess", "openSystemSettings",
                          "refreshSetupStatus", "restartSetupPolling", "openLoginItemSettings",
                          "setLaunchAtLoginEnabled on", "setAutomationEnabled off",
                          "setRestoreAfterWakeEnabled off", "setNotificationsEnabled off"));
}

}  // namespace
}  // namespace stowmere::ui

// The model's state from creation on: preferences, onboarding, the runtime status, the settings
// commands, setup access, the login item and display names.

#include "app_model_harness.h"

namespace stowmere {
namespace {

using ::testing::ElementsAre;
using testing::ModelHarness;

struct StartupCase {
  std::string name;
  std::map<std::string, PreferenceValue, std::less<>> stored;
  bool automation, notifications, wake, diagnostics;
  StowmereOnboardingStep step;
};

void PrintTo(const StartupCase& row, std::ostream* out) { *out << row.name; }

class StartupPreferencesTest : public ::testing::TestWithParam<StartupCase> {};

// Assigning the row's preferences before start() matters, since the application is built over
// `&harness.preferences` and the model reads them as it is created. The last check shows that
// telemetry collection at start follows the stored diagnostics choice, not only the model's flag.
TEST_P(StartupPreferencesTest, ReadsEachPreferenceOrItsDefault) {
  const auto& row = GetParam();
  ModelHarness harness;
  harness.preferences = InMemoryPreferences(row.stored);
  const auto& state = harness.start().state();
  EXPECT_EQ(state.automationEnabled, row.automation);
  EXPECT_EQ(state.notificationsEnabled, row.notifications);
  EXPECT_EQ(state.restoreAfterWakeEnabled, row.wake);
  EXPECT_EQ(state.diagnosticsSharingEnabled, row.diagnostics);
  EXPECT_EQ(state.onboardingStep, row.step);
  EXPECT_EQ(harness.telemetry.collectionEnabled, row.diagnostics);
}

using Step = StowmereOnboardingStep;
// Each row is named by its `name`, so a failure reads as …/FreshInstall and so on. Traced: nothing
// stored gives automation, notifications and wake on, diagnostics off, and the welcome step. A
// stored step of 2 opens at preferences, but 7 is outside the steps and the text "2" is not a
// number, so both fall back to welcome. DiagnosticsChosen stores no key that marks an earlier
// version, so it stays at welcome while both of its stored values win.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupPreferencesTest,
    ::testing::Values(
        StartupCase{"FreshInstall", {}, true, true, true, false, Step::welcome},
        // The key's presence decides, not its value; and it marks an earlier version's user.
        StartupCase{"StoredFalseIsHonoured",
                    {{"displayEventNotificationsEnabled", false}},
                    true,
                    false,
                    true,
                    false,
                    Step::complete},
        StartupCase{"EarlierVersionSkipsOnboarding",
                    {{"automaticDisplayRestoreEnabled", true}},
                    true,
                    true,
                    true,
                    false,
                    Step::complete},
        StartupCase{"StoredStep",
                    {{"onboardingStepVersion1", std::int64_t{2}}},
                    true,
                    true,
                    true,
                    false,
                    Step::preferences},
        StartupCase{"StepOutOfRange",
                    {{"onboardingStepVersion1", std::int64_t{7}}},
                    true,
                    true,
                    true,
                    false,
                    Step::welcome},
        StartupCase{"StepAsText",
                    {{"onboardingStepVersion1", std::string("2")}},
                    true,
                    true,
                    true,
                    false,
                    Step::welcome},
        StartupCase{"DiagnosticsChosen",
                    {{"anonymousDiagnosticsEnabled", true}, {"restoreAfterWakeEnabled", false}},
                    true,
                    true,
                    false,
                    true,
                    Step::welcome}),
    [](const auto& row) { return row.param.name; });

// With runsAutomaticChecks on, start() launches the start-up check. No virtual time has passed, so
// it is still in progress here. The demo desktop's two displays give the count and the plural
// message, and profile_count is 0 because the harness folder starts with no layouts.
TEST(AppModelStartupTest, StartsTheStartupCheckAndReportsTheOpening) {
  ModelHarness harness;
  harness.runsAutomaticChecks = true;
  const auto& state = harness.start().state();
  EXPECT_TRUE(state.topologyCheckInProgress);
  EXPECT_TRUE(state.runtimeReady);
  EXPECT_EQ(state.runtimeMessage, "Ready · 2 displays connected");
  EXPECT_EQ(state.connectedDisplayCount, 2);
  EXPECT_EQ(state.connectedDisplayNamesByUUID.at(testing::kStudio), "Studio Display");
  EXPECT_EQ(state.currentDisplayUUIDs,
            (std::set<std::string>{demoBuiltInDisplayUUID, testing::kStudio}));
  EXPECT_EQ(state.notice, std::nullopt);
  const auto* opened = harness.telemetry.lastEvent("app_opened");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->properties.at("display_count"), ProductTelemetryValue(std::int64_t{2}));
  EXPECT_EQ(opened->properties.at("profile_count"), ProductTelemetryValue(std::int64_t{0}));
}

// A hand-built world with one display replaces the demo preset, so the message must switch to the
// singular "display".
TEST(AppModelStartupTest, OneDisplayIsCountedInTheSingular) {
  World world;
  world.addDisplay({0, 0, 1920, 1080}, 1, "ONE");
  ModelHarness harness(std::move(world));
  EXPECT_EQ(harness.start().state().runtimeMessage, "Ready · 1 display connected");
}

// "macos" names a window system this build can't use, so the model starts with no runtime. Its
// message is the build's own reason, and the start-up check's failure notice ends with the
// telemetry fake's support code on a line of its own.
TEST(AppModelStartupTest, UnusableWindowSystemLeavesTheModelWithoutRuntimeAndSaysWhy) {
  ModelHarness harness;
  harness.runsAutomaticChecks = true;  // as the agent, which checks at start
  harness.telemetry.supportCode = "PK-1A2B3C";
  auto& model = harness.start("macos");
  const std::string reason =
      "The macOS window system isn’t available in this build of Stowmere. Use “--window-system "
      "sim:PATH” to work on a simulated desktop.";
  EXPECT_FALSE(model.state().runtimeReady);
  EXPECT_EQ(model.state().runtimeMessage, reason);
  // The start-up check then finds no window system to check, and says so in the notice.
  EXPECT_EQ(
      model.state().notice,
      testing::failure(
          "Stowmere can’t manage windows right now. Quit and reopen the app, then try again.\n"
          "Support Code: PK-1A2B3C"));
  // The order is fixed: the runtime refresh during start fails first, then the start-up check that
  // finds nothing to stabilize.
  ASSERT_EQ(harness.telemetry.errors.size(), 2u);
  EXPECT_EQ(harness.telemetry.errors[0].operation, "runtime_refresh");
  EXPECT_EQ(harness.telemetry.errors[1].operation, "stabilize_display_topology");
  // The harness leaves storeWithoutWindowSystem false, and here no layout store exists.
  EXPECT_FALSE(model.hasProfileStore());

  // Later refreshes report the missing runtime in the model's own words.
  model.refresh();
  // Once the start-up report is past, the build-specific reason gives way to the model's generic
  // sentence.
  EXPECT_EQ(model.state().runtimeMessage, "Stowmere can’t manage windows right now");

  // Layout commands do nothing without a runtime; a manual apply says why it can't.
  StowmereProfile layout;
  layout.name = "Work";
  // The notice is dismissed first, so the nullopt check below shows that the save added no notice
  // of its own, rather than the start-up failure simply lingering.
  model.dismissNotice();
  model.setProfileName("Work");
  model.saveCurrentLayout();
  EXPECT_FALSE(model.state().isBusy);
  EXPECT_EQ(model.state().notice, std::nullopt);
}

TEST(AppModelStartupTest, FailingDisplayReadingMakesTheRuntimeUnavailableWithoutANotice) {
  ModelHarness harness;
  auto& model = harness.start();
  // failNext makes only the next display read fail, and refresh() is what reaches it. Without
  // automatic checks the failure changes the status and telemetry but raises no notice.
  harness.edit([](World& world) { world.failNext(WorldOperation::readDisplays); });
  model.refresh();
  EXPECT_FALSE(model.state().runtimeReady);
  EXPECT_EQ(model.state().connectedDisplayCount, 0);
  EXPECT_EQ(model.state().runtimeMessage, "Connected displays couldn’t be read.");
  EXPECT_EQ(model.state().notice, std::nullopt);
  EXPECT_EQ(harness.telemetry.errors.back().operation, "runtime_refresh");
}

// The stored step values, traced across these tests, are 1 for access, 2 for preferences and 3 for
// complete. Saving the first layout jumps from welcome straight to complete. A later refresh must
// not send onboarding_completed again, and notification permission is asked for exactly once.
TEST(AppModelStartupTest, SavedLayoutsCompleteOnboardingOnce) {
  ModelHarness harness;
  auto& model = harness.start();
  ASSERT_EQ(model.state().onboardingStep, StowmereOnboardingStep::welcome);
  harness.save("Work");
  EXPECT_EQ(model.state().onboardingStep, StowmereOnboardingStep::complete);
  EXPECT_EQ(harness.preferences.value("onboardingStepVersion1"), PreferenceValue(std::int64_t{3}));
  model.refresh();
  const auto names = harness.telemetry.eventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "onboarding_completed"), 1);
  EXPECT_EQ(harness.notifications.authorizationRequests, 1);
}

// Leaving welcome needs nothing. Leaving access needs both accessibility trust and a stable space
// order, and failing either one keeps the step where it is. Preferences moves on to complete
// unconditionally, and advancing at complete is a no-op. Each move is written to
// "onboardingStepVersion1".
TEST(AppModelOnboardingTest, AdvancesOnlyWhenTheSetupConditionsHold) {
  ModelHarness harness;
  auto& model = harness.start();
  model.advanceOnboarding();
  EXPECT_EQ(model.state().onboardingStep, StowmereOnboardingStep::access);
  EXPECT_EQ(harness.preferences.value("onboardingStepVersion1"), PreferenceValue(std::int64_t{1}));

  harness.accessibility.trusted = false;
  model.advanceOnboarding();
  EXPECT_EQ(model.state().onboardingStep, StowmereOnboardingStep::access);
  harness.accessibility.trusted = true;
  // Trust alone is not enough: while the system may rearrange spaces automatically, the access
  // step holds.
  harness.spaceOrder.status = SpaceOrderSafetyStatus::automaticRearrangementEnabled;
  model.advanceOnboarding();
  EXPECT_EQ(model.state().onboardingStep, StowmereOnboardingStep::access);

  harness.spaceOrder.status = SpaceOrderSafetyStatus::stable;
  model.advanceOnboarding();
  EXPECT_EQ(model.state().onboardingStep, StowmereOnboardingStep::preferences);
  model.advanceOnboarding();
  EXPECT_EQ(model.state().onboardingStep, StowmereOnboardingStep::complete);
  const auto* completed = harness.telemetry.lastEvent("onboarding_completed");
  ASSERT_NE(completed, nullptr);
  // The login-item fake was never enabled, so the completion event reports open at login as false.
  EXPECT_EQ(completed->properties.at("open_at_login_enabled"), ProductTelemetryValue(false));
  model.advanceOnboarding();
  EXPECT_EQ(model.state().onboardingStep, StowmereOnboardingStep::complete);
}

// Two virtual seconds let the start-up check finish, so the generation read next is a settled
// baseline.
TEST(AppModelSettingsTest, SwitchingAutomaticApplyWritesThePreferenceAndStartsOrVoidsChecks) {
  ModelHarness harness;
  harness.runsAutomaticChecks = true;
  auto& model = harness.start();
  harness.scheduler.advanceBy(std::chrono::seconds(2));  // the start-up check ends
  ASSERT_FALSE(model.state().topologyCheckInProgress);
  const auto generation = model.topologyGeneration();

  model.setAutomationEnabled(false);
  EXPECT_EQ(harness.preferences.value("automaticDisplayRestoreEnabled"), PreferenceValue(false));
  EXPECT_EQ(model.state().notice, testing::info("Automatic apply is off."));
  // Turning automatic apply off advances the topology generation by exactly one, alongside writing
  // the preference and showing the info notice.
  EXPECT_EQ(model.topologyGeneration(), generation + 1);

  model.setAutomationEnabled(true);
  // Turning it back on starts a check at once, with no display change needed.
  EXPECT_TRUE(model.state().topologyCheckInProgress);

  model.setNotificationsEnabled(false);
  model.setRestoreAfterWakeEnabled(false);
  EXPECT_EQ(harness.preferences.value("displayEventNotificationsEnabled"), PreferenceValue(false));
  EXPECT_EQ(harness.preferences.value("restoreAfterWakeEnabled"), PreferenceValue(false));

  // Both automation and notifications off: checks are not even queued.
  model.setAutomationEnabled(false);
  // With automatic apply and notifications both stored off, a display-change request leaves
  // nothing pending.
  model.requestTopologyCheck(AutomaticTopologyCheckReason::displayChange);
  EXPECT_FALSE(model.pendingTopologyCheck());
}

// Preferences whose file can't be written (a full disk, a read-only folder).
struct UnwritablePreferences final : PreferencesStoring {
  // Every read returns nothing, so each setting starts at its default, and every write throws a
  // no-space system error.
  std::optional<PreferenceValue> value(std::string_view) override { return std::nullopt; }
  void setValue(std::string_view, PreferenceValue) override {
    throw SystemError::fromErrno(ENOSPC, "Writing", "/config/preferences.json");
  }
};

// Each failing setting write replaces the setting's usual notice (such as "Automatic apply is
// off.") with a failure built from the error's description. The in-memory flag still changes, and
// a second failing setting after dismissal shows the same failure again.
TEST(AppModelSettingsTest, AFailedSettingWriteIsShownNotHiddenByTheSettingsOwnNotice) {
  UnwritablePreferences unwritable;
  ModelHarness harness;
  harness.preferencesUnderTest = &unwritable;
  auto& model = harness.start();
  // The expected text comes from the same SystemError, so the wording is whatever errorDescription
  // produces for ENOSPC on that path.
  const auto failed = testing::failure(
      SystemError::fromErrno(ENOSPC, "Writing", "/config/preferences.json").errorDescription());

  model.setAutomationEnabled(false);
  EXPECT_EQ(model.state().notice, failed);
  EXPECT_FALSE(model.state().automationEnabled);  // holds until the app quits
  model.dismissNotice();
  model.setRestoreAfterWakeEnabled(false);
  EXPECT_EQ(model.state().notice, failed);
}

// A stored step of 3 means onboarding is complete, and only then, with telemetry configured, is
// the diagnostics question asked. Storing a choice ends it.
TEST(AppModelSettingsTest, DiagnosticsChoiceFollowsTelemetryAndEndsThePrompt) {
  ModelHarness harness;
  harness.preferences.setValue("onboardingStepVersion1", std::int64_t{3});
  auto& model = harness.start();
  EXPECT_TRUE(model.shouldAskForDiagnostics());
  model.setDiagnosticsSharingEnabled(true);
  EXPECT_TRUE(harness.telemetry.collectionEnabled);
  EXPECT_EQ(harness.telemetry.eventNames().back(), "app_opened");
  EXPECT_FALSE(model.shouldAskForDiagnostics());  // a choice is stored now

  // A second harness whose telemetry is not configured never asks, even with onboarding complete.
  ModelHarness unconfigured;
  unconfigured.telemetry.configured = false;
  unconfigured.preferences.setValue("onboardingStepVersion1", std::int64_t{3});
  EXPECT_FALSE(unconfigured.start().shouldAskForDiagnostics());
}

// Automatic restore and notifications are stored off so that no display checks run.
// runsAutomaticChecks still starts the setup monitor, which polls accessibility trust.
TEST(AppModelSettingsTest, AccessibilityPromptAndItsGuidanceNotice) {
  ModelHarness harness;
  harness.runsAutomaticChecks = true;  // for the setup monitor; no display checks:
  harness.preferences.setValue("automaticDisplayRestoreEnabled", false);
  harness.preferences.setValue("displayEventNotificationsEnabled", false);
  harness.accessibility.trusted = false;
  auto& model = harness.start();
  model.requestAccessibilityAccess();
  EXPECT_EQ(harness.accessibility.prompts, 1);
  const auto guidance =
      testing::info("Allow Stowmere in System Settings > Privacy & Security > Accessibility.");
  EXPECT_EQ(model.state().notice, guidance);

  // Access granted in the system's settings is noticed within a second, and the guidance goes.
  harness.accessibility.trusted = true;
  // One virtual second is enough for the monitor to see the new trust and clear the guidance
  // notice.
  harness.scheduler.advanceBy(std::chrono::seconds(1));
  EXPECT_EQ(model.state().notice, std::nullopt);
  EXPECT_TRUE(model.state().accessibilityTrusted);
}

// The NoSystemSettings fake can't open anything, and the model turns that into a failure notice.
TEST(AppModelSettingsTest, NoSettingsApplicationIsAClearFailure) {
  ModelHarness harness;
  auto& model = harness.start();
  model.openSystemSettings();
  EXPECT_EQ(model.state().notice, testing::failure("System Settings couldn’t be opened."));
}

// Three cases run in turn. A plain enable succeeds silently. requiresApproval opens the login
// settings once and shows guidance. A thrown SystemError leaves the status disabled, raises a
// failure notice and a telemetry error carrying requested_enabled, and logs one line with domain
// "system", code errno and reason "none".
TEST(AppModelSettingsTest, OpenAtLogin) {
  ModelHarness harness;
  auto& model = harness.start();
  model.setLaunchAtLoginEnabled(true);
  EXPECT_EQ(model.state().launchAtLoginStatus, LaunchAtLoginStatus::enabled);
  EXPECT_EQ(model.state().notice, std::nullopt);

  harness.loginItem.current = LaunchAtLoginStatus::requiresApproval;
  model.setLaunchAtLoginEnabled(true);
  EXPECT_EQ(harness.loginItem.settingsOpened, 1);
  EXPECT_EQ(model.state().notice,
            testing::info("Allow Stowmere under Open at Login in System Settings."));

  harness.loginItem.current = LaunchAtLoginStatus::disabled;
  harness.loginItem.failure = std::make_exception_ptr(SystemError(EACCES, "Permission denied"));
  model.setLaunchAtLoginEnabled(true);
  EXPECT_EQ(model.state().launchAtLoginStatus, LaunchAtLoginStatus::disabled);
  EXPECT_EQ(model.state().notice, testing::failure("Open at Login couldn’t be enabled."));
  EXPECT_EQ(harness.telemetry.errors.back().operation, "open_at_login");
  EXPECT_EQ(harness.telemetry.errors.back().properties.at("requested_enabled"),
            ProductTelemetryValue(true));
  EXPECT_THAT(harness.logging.errors,
              ElementsAre(RecordingLogging::Line{
                  "LoginItem",
                  "Open at Login update failed: domain=system, code=" + std::to_string(EACCES) +
                      ", description=Permission denied, reason=none"}));
}

// Only a failed change is logged, whichever way it went, with the cause the error keeps.
TEST(AppModelSettingsTest, AFailedOpenAtLoginChangeIsLoggedAsAnError) {
  // A successful change logs nothing. A FileWriteError logs domain "stowmere" with code 0, and its
  // message becomes the reason. The notice says "disabled" because false was requested.
  ModelHarness harness;
  auto& model = harness.start();
  model.setLaunchAtLoginEnabled(true);
  EXPECT_THAT(harness.logging.errors, ::testing::IsEmpty());

  harness.loginItem.failure = std::make_exception_ptr(FileWriteError("autostart folder is full"));
  model.setLaunchAtLoginEnabled(false);
  EXPECT_EQ(model.state().notice, testing::failure("Open at Login couldn’t be disabled."));
  ASSERT_EQ(harness.logging.errors.size(), 1u);
  EXPECT_EQ(harness.logging.errors[0].category, "LoginItem");
  EXPECT_EQ(harness.logging.errors[0].message,
            "Open at Login update failed: domain=stowmere, code=0, description=" +
                FileWriteError("").errorDescription() + ", reason=autostart folder is full");
}

// Trimmed, the saved name " Desk " becomes "Desk". A blank or missing saved name falls back to the
// connected display's name for that UUID, and an unknown UUID falls back to "Display " followed by
// the number passed, giving "Display 2" here.
TEST(AppModelDisplayNameTest, SavedNameThenConnectedNameThenNumber) {
  ModelHarness harness;
  auto& model = harness.start();
  EXPECT_EQ(model.displayName(testing::kStudio, std::string(" Desk "), 1), "Desk");
  EXPECT_EQ(model.displayName(testing::kStudio, std::string("   "), 1), "Studio Display");
  EXPECT_EQ(model.displayName(testing::kStudio, std::nullopt, 1), "Studio Display");
  EXPECT_EQ(model.displayName("UNKNOWN", std::string(" \n"), 2), "Display 2");
}

}  // namespace
}  // namespace stowmere

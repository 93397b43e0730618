// The settings window's logic: sections by name, the switches of each section for the model's
// state, the links, and the one window shown on a section.

#include "ui/panel/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_panel_model.h"

namespace stowmere::ui {
namespace {

using ::testing::ElementsAre;
using testing::FakePanelModel;

// Each section's raw value maps back to that section. The lookup is exact, so an empty name, a
// change of case, a trailing space or an unknown name finds nothing.
TEST(SettingsTest, SectionsAreKnownByTheirNamesOnly) {
  std::vector<std::string> identifiers;
  for (const auto& info : settingsSections()) {
    EXPECT_EQ(settingsSectionNamed(rawValue(info.section)), info.section);
    identifiers.push_back(info.accessibilityIdentifier);
  }
  // Identifiers come in the order settingsSections lists the sections: general, updates, privacy.
  EXPECT_THAT(identifiers, ElementsAre("settings-section-general", "settings-section-updates",
                                       "settings-section-privacy"));
  for (const auto* unknown : {"", "General", "privacy ", "advanced"})
    EXPECT_EQ(settingsSectionNamed(unknown), std::nullopt) << unknown;
}

TEST(SettingsTest, GeneralSwitchesReadTheModelAndOpenAtLoginAwaitingApprovalReadsOff) {
  AppModelState state;
  // requiresApproval shows the login switch off and adds the approval text to the first group.
  state.launchAtLoginStatus = LaunchAtLoginStatus::requiresApproval;
  state.automationEnabled = true;
  state.restoreAfterWakeEnabled = false;
  state.notificationsEnabled = true;
  const auto groups = generalSettings(state);
  std::vector<std::string> titles;
  std::vector<bool> on;
  for (const auto& group : groups) {
    titles.push_back(group.title);
    for (const auto& row : group.rows) on.push_back(row.isOn);
  }
  EXPECT_THAT(titles, ElementsAre("Startup", "Layout automation", "Notifications"));
  // Four rows in three groups: open at login, automation, restore after wake and notifications.
  // The first row is off because approval is still awaited.
  EXPECT_THAT(on, ElementsAre(false, true, false, true));
  EXPECT_EQ(groups[0].loginItemApproval, "Finish setup in Login Items");

  state.launchAtLoginStatus = LaunchAtLoginStatus::enabled;
  EXPECT_TRUE(generalSettings(state)[0].rows[0].isOn);
  // Once the status is enabled, the switch reads on and the approval text is gone.
  EXPECT_EQ(generalSettings(state)[0].loginItemApproval, std::nullopt);

  FakePanelModel model;
  for (const auto& group : groups) {
    // Flipping each row sends the opposite of what it shows, so the login item awaiting approval
    // is asked to turn on. The calls come in row order.
    for (const auto& row : group.rows) setSetupOption(model, row.option, !row.isOn);
  }
  EXPECT_THAT(model.calls,
              ElementsAre("setLaunchAtLoginEnabled on", "setAutomationEnabled off",
                          "setRestoreAfterWakeEnabled on", "setNotificationsEnabled off"));
}

TEST(SettingsTest, UpdatesShowTheControllerOrSayThereIsNone) {
  AppModelState state;
  // An empty version shows a dash. Without an update controller there are no preferences, only a
  // label saying checking isn't available.
  const auto none = updatesSettings(state, "", std::nullopt);
  EXPECT_EQ(none.installedVersion, "Version —");
  EXPECT_EQ(none.preferences, std::nullopt);
  EXPECT_EQ(none.unavailableLabel, "Update checking isn’t available in this build.");

  struct Case {
    bool busy;
    bool canCheck;
    std::optional<std::string> unavailable;
    bool enabled;
  };
  // The check button is enabled only when the model isn't busy, the controller can check and it
  // gives no unavailable message. Each later row breaks exactly one of these.
  for (const auto& c :
       std::vector<Case>{{false, true, std::nullopt, true},
                         {true, true, std::nullopt, false},
                         {false, false, std::nullopt, false},
                         {false, true, "The update server can’t be reached.", false}}) {
    state.isBusy = c.busy;
    const auto settings =
        updatesSettings(state, "1.4", UpdateControllerState{true, c.canCheck, c.unavailable});
    EXPECT_EQ(settings.installedVersion, "Version 1.4");
    ASSERT_TRUE(settings.preferences);
    EXPECT_TRUE(settings.preferences->automaticallyChecks);
    EXPECT_EQ(settings.preferences->checkEnabled, c.enabled);
    EXPECT_EQ(settings.preferences->unavailableMessage, c.unavailable);
    // With a controller, its own message travels in the preferences and the build-level label
    // stays absent.
    EXPECT_EQ(settings.unavailableLabel, std::nullopt);
  }
}

TEST(SettingsTest, PrivacyOffersDiagnosticsWhereAvailableAndOnlyLinksThatCanBeFormed) {
  AppModelState state;
  state.diagnosticsSharingEnabled = true;
  // The second argument says whether diagnostics sharing is available. The links are formed by
  // adding support/ and privacy/ to the website, each with a symbol name and a title.
  const auto available = privacySettings(state, true, "https://stowmere.app/");
  ASSERT_TRUE(available.shareDiagnostics);
  EXPECT_TRUE(available.shareDiagnostics->isOn);
  EXPECT_EQ(available.shareDiagnostics->option, SetupOption::diagnosticsSharing);
  EXPECT_EQ(available.diagnosticsUnavailable, std::nullopt);
  EXPECT_EQ(available.links,
            (std::vector<SettingsLink>{
                {"questionmark.circle", "Get Support", "https://stowmere.app/support/"},
                {"hand.raised", "Privacy Policy", "https://stowmere.app/privacy/"}}));

  // None of these websites forms a link, so the list is empty. Unavailable diagnostics give no
  // switch, only a message.
  for (const auto* website : {"", "stowmere app", "file:///tmp", "https://"}) {
    const auto settings = privacySettings(state, false, website);
    EXPECT_TRUE(settings.links.empty()) << website;
    EXPECT_EQ(settings.shareDiagnostics, std::nullopt);
    EXPECT_EQ(settings.diagnosticsUnavailable,
              "Diagnostics sharing isn’t available in this build.");
  }
}

// Records each presenting call in order.
class RecordingSettingsWindow final : public SettingsWindowPresenting {
 public:
  std::vector<std::string> events;
  void open() override { events.push_back("open"); }
  void selectionChanged() override { events.push_back("select"); }
  void bringToFront() override { events.push_back("front"); }
};

TEST(SettingsTest, ShowingTheOpenWindowOnAnotherSectionSwitchesItWithoutASecondWindow) {
  FakePanelModel model;
  RecordingSettingsWindow window;
  SettingsWindowController settings(model, window);
  // The first show opens the window and brings it forward. The second finds it open, so it only
  // changes the selection and brings the window forward again.
  settings.show(SettingsSection::general);
  settings.show(SettingsSection::privacy);
  EXPECT_EQ(settings.selection(), SettingsSection::privacy);
  EXPECT_THAT(window.events, ElementsAre("open", "front", "select", "front"));
  // Every show refreshes the setup status and restarts its polling.
  EXPECT_THAT(model.calls, ElementsAre("refreshSetupStatus", "restartSetupPolling",
                                       "refreshSetupStatus", "restartSetupPolling"));

  // Closed, it is made anew on the next showing.
  settings.windowClosed();
  // Selecting while the window is closed records no event, and the next show opens a new window.
  settings.select(SettingsSection::updates);
  settings.show(SettingsSection::general);
  EXPECT_THAT(window.events, ElementsAre("open", "front", "select", "front", "open", "front"));
}

}  // namespace
}  // namespace stowmere::ui

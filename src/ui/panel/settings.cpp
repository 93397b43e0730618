/*
 * Turns the model's state into the settings window's content as plain values, with localized text.
 * Sections map by enum position to raw names, and the general, updates and privacy builders turn
 * the state into groups, switch rows and links. `AppUpdateSettings` adapts the application's
 * update controller to the port the Updates section reads. `SettingsWindowController` remembers
 * the selected section and whether a window exists. Each time the window is shown, it re-reads the
 * setup status and restarts polling.
 */
#include "ui/panel/settings.h"

#include <array>

#include "model/errors.h"
#include "model/localization.h"
#include "model/url.h"

namespace stowmere::ui {
namespace {

// The order must match `SettingsSection`: `rawValue` indexes by the enum's value, and
// `settingsSectionNamed` casts the index back.
constexpr std::array<std::string_view, 3> kRawValues{"general", "updates", "privacy"};

// The site's address with `path` in place of its own; nothing when that is not a web address.
std::optional<std::string> linkTo(std::string_view website, std::string_view path) {
  std::string text(website);
  while (!text.empty() && text.back() == '/') text.pop_back();
  text += path;
  // Only an http or https address with a non-empty host is kept; for any other result
  // `privacySettings` leaves that link out.
  const auto url = Url::parse(text);
  if (!url || (url->scheme != "https" && url->scheme != "http") || !url->host ||
      url->host->empty()) {
    return std::nullopt;
  }
  return url->absoluteString;
}

}  // namespace

std::string_view rawValue(SettingsSection section) {
  // `at` throws `std::out_of_range` for a value outside the three sections.
  return kRawValues.at(static_cast<std::size_t>(section));
}

std::optional<SettingsSection> settingsSectionNamed(std::string_view raw) {
  // The match is exact and case-sensitive, so "General" gives nothing.
  for (std::size_t i = 0; i < kRawValues.size(); ++i) {
    if (kRawValues[i] == raw) return static_cast<SettingsSection>(i);
  }
  return std::nullopt;
}

std::vector<SettingsSectionInfo> settingsSections() {
  const auto info = [](SettingsSection section, const char* symbol, std::string title,
                       std::string subtitle) {
    // The identifier comes from the raw name, for example "settings-section-privacy".
    return SettingsSectionInfo{section, symbol, std::move(title), std::move(subtitle),
                               "settings-section-" + std::string(rawValue(section))};
  };
  return {info(SettingsSection::general, "gearshape", localized("General"),
               localized("Make Stowmere fit your day.")),
          info(SettingsSection::updates, "arrow.down.circle", localized("Updates"),
               localized("The latest improvements, on your terms.")),
          info(SettingsSection::privacy, "hand.raised", localized("Privacy & Support"),
               localized("Your workspace is personal. Keep it that way."))};
}

std::vector<SettingsGroup> generalSettings(const AppModelState& state) {
  // The switch is on only for `enabled`. With `requiresApproval` it shows off and the group also
  // carries the approval line; any other status just shows off.
  SettingsGroup startup{
      localized("Startup"),
      {{localized("Open at Login"), localized("Ready whenever you sign in."),
        state.launchAtLoginStatus == LaunchAtLoginStatus::enabled, SetupOption::launchAtLogin}},
      std::nullopt};
  if (state.launchAtLoginStatus == LaunchAtLoginStatus::requiresApproval)
    startup.loginItemApproval = localized("Finish setup in Login Items");
  return {
      std::move(startup),
      {localized("Layout automation"),
       {{localized("Apply automatically"),
         localized("Use the layout assigned to your connected displays."), state.automationEnabled,
         SetupOption::automation},
        {localized("Restore after wake or unlock"),
         localized("Also restore your layout when you return to your Mac."),
         state.restoreAfterWakeEnabled, SetupOption::restoreAfterWake}},
       std::nullopt},
      {localized("Notifications"),
       {{localized("Display connections"), localized("Let me know when my display setup changes."),
         state.notificationsEnabled, SetupOption::notifications}},
       std::nullopt},
  };
}

std::string versionLine(std::string_view shortVersion) {
  // An empty version gives "Version —".
  return localized("Version {}",
                   shortVersion.empty() ? std::string("—") : std::string(shortVersion));
}

UpdatesSettings updatesSettings(const AppModelState& state, std::string_view shortVersion,
                                const std::optional<UpdateControllerState>& updates) {
  UpdatesSettings settings;
  settings.installedVersion = versionLine(shortVersion);
  // Without an update controller, the section shows only the version and the unavailable label;
  // `preferences` stays empty.
  if (!updates) {
    settings.unavailableLabel = localized("Update checking isn’t available in this build.");
    return settings;
  }
  UpdatesSettings::Preferences preferences;
  preferences.checkAutomaticallyTitle = localized("Check automatically");
  preferences.checkAutomaticallyExplanation =
      localized("Check for new versions. You choose when to install them.");
  preferences.automaticallyChecks = updates->automaticallyChecks;
  preferences.checkButton = localized("Check for Updates…");
  // The button needs all three conditions: a busy model disables it even when the controller could
  // check, and so does any unavailable message.
  preferences.checkEnabled =
      !state.isBusy && updates->canCheckForUpdates && !updates->unavailableMessage;
  preferences.unavailableMessage = updates->unavailableMessage;
  settings.preferences = std::move(preferences);
  return settings;
}

std::optional<UpdateControllerState> AppUpdateSettings::updateState() {
  // An unconfigured controller is reported as none, which `updatesSettings` turns into the
  // unavailable label.
  if (!controller_.isConfigured()) return std::nullopt;
  const auto& state = controller_.state();
  return UpdateControllerState{state.automaticallyChecks, state.canCheckForUpdates,
                               state.unavailableMessage};
}

void AppUpdateSettings::setAutomaticallyChecks(bool on) {
  // On `Failure` the setting is unchanged, so the next `updateState` reports the old value and the
  // switch springs back.
  try {
    controller_.setAutomaticallyChecks(on);
  } catch (const Failure&) {
    // The choice couldn't be stored, so nothing changed: the switch shows the old value again.
  }
}

PrivacySettings privacySettings(const AppModelState& state, bool diagnosticsAvailable,
                                std::string_view website) {
  PrivacySettings settings;
  settings.dataTitle = localized("Layouts stay on this Mac");
  settings.dataMessage =
      localized("Your saved window positions and folder paths are stored locally.");
  // Exactly one of `shareDiagnostics` and `diagnosticsUnavailable` is set.
  if (diagnosticsAvailable) {
    settings.shareDiagnostics = SettingsSwitchRow{
        localized("Share diagnostics"),
        localized("Send only limited usage and error reports. Window titles and folder paths are "
                  "never included."),
        state.diagnosticsSharingEnabled, SetupOption::diagnosticsSharing};
  } else {
    settings.diagnosticsUnavailable =
        localized("Diagnostics sharing isn’t available in this build.");
  }
  // Support comes before the privacy policy; either link is omitted when `linkTo` can't form its
  // address.
  if (auto support = linkTo(website, "/support/"))
    settings.links.push_back(
        {"questionmark.circle", localized("Get Support"), std::move(*support)});
  if (auto privacy = linkTo(website, "/privacy/"))
    settings.links.push_back({"hand.raised", localized("Privacy Policy"), std::move(*privacy)});
  return settings;
}

void SettingsWindowController::show(SettingsSection section) {
  selection_ = section;
  // The window is created on the first show, or after it closed; later shows only report the new
  // selection.
  if (!hasWindow_) {
    hasWindow_ = true;
    window_.open();
  } else {
    window_.selectionChanged();
  }
  // This runs on every show, so the switches reflect permissions changed in System Settings since
  // the window was last seen.
  model_.refreshSetupStatus();
  model_.restartSetupPolling();
  window_.bringToFront();
}

void SettingsWindowController::select(SettingsSection section) {
  // Reselecting the current section does nothing. With no window the choice is only remembered,
  // and `open` shows it later.
  if (selection_ == section) return;
  selection_ = section;
  if (hasWindow_) window_.selectionChanged();
}

}  // namespace stowmere::ui

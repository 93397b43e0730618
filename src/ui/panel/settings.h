#pragma once

// The settings window's logic: its sections, what each shows for the model's state, and the
// controller that opens the one window on a section. Every switch writes through to the model at
// once; there is no Apply or Cancel.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model_context.h"
#include "ui/panel/onboarding_screens.h"
#include "ui/panel/panel_model.h"
#include "updates/app_update_controller.h"

namespace stowmere::ui {

enum class SettingsSection { general, updates, privacy };

// "general", "updates", "privacy": the sections' names in links and identifiers.
std::string_view rawValue(SettingsSection section);
// Nothing for any other name.
std::optional<SettingsSection> settingsSectionNamed(std::string_view raw);

struct SettingsSectionInfo {
  SettingsSection section = SettingsSection::general;
  std::string symbol;                   // "gearshape"
  std::string title;                    // "General"
  std::string subtitle;                 // "Make Stowmere fit your day."
  std::string accessibilityIdentifier;  // "settings-section-general"
  friend bool operator==(const SettingsSectionInfo&, const SettingsSectionInfo&) = default;
};

// The sidebar, in order.
std::vector<SettingsSectionInfo> settingsSections();

struct SettingsSwitchRow {
  std::string title;  // also the switch's accessibility label
  std::string explanation;
  bool isOn = false;
  SetupOption option = SetupOption::automation;
  friend bool operator==(const SettingsSwitchRow&, const SettingsSwitchRow&) = default;
};

struct SettingsGroup {
  std::string title;  // "Startup"
  std::vector<SettingsSwitchRow> rows;
  // "Finish setup in Login Items", while Open at Login awaits the user's approval.
  std::optional<std::string> loginItemApproval;
  friend bool operator==(const SettingsGroup&, const SettingsGroup&) = default;
};

// "Startup", "Layout automation", "Notifications".
std::vector<SettingsGroup> generalSettings(const AppModelState& state);

// "Version 1.2", or "Version —" when the build has no version.
std::string versionLine(std::string_view shortVersion);

// What the Updates section shows of the update controller.
struct UpdatesSettings {
  std::string installedVersion;  // "Version 1.2"
  // Only with an update controller configured for this build.
  struct Preferences {
    // "Check automatically": the update controller's own setting, not the model's.
    std::string checkAutomaticallyTitle;
    std::string checkAutomaticallyExplanation;
    bool automaticallyChecks = false;
    std::string checkButton;  // "Check for Updates…"
    bool checkEnabled = false;
    std::optional<std::string> unavailableMessage;
    friend bool operator==(const Preferences&, const Preferences&) = default;
  };
  std::optional<Preferences> preferences;
  // "Update checking isn’t available in this build.", without an update controller.
  std::optional<std::string> unavailableLabel;
  friend bool operator==(const UpdatesSettings&, const UpdatesSettings&) = default;
};

// What the update controller tells, where the build has one.
struct UpdateControllerState {
  bool automaticallyChecks = false;
  bool canCheckForUpdates = false;
  std::optional<std::string> unavailableMessage;
};

UpdatesSettings updatesSettings(const AppModelState& state, std::string_view shortVersion,
                                const std::optional<UpdateControllerState>& updates);

// The update controller as the Updates section uses it.
class UpdateSettingsControlling {
 public:
  virtual ~UpdateSettingsControlling() = default;
  // Nothing when this build doesn't update itself.
  virtual std::optional<UpdateControllerState> updateState() = 0;
  // "Check automatically"; a refused change leaves the state as it was, so the switch springs
  // back.
  virtual void setAutomaticallyChecks(bool on) = 0;
  // "Check for Updates…".
  virtual void checkForUpdates() = 0;
};

// The application's own update controller behind that port.
class AppUpdateSettings final : public UpdateSettingsControlling {
 public:
  explicit AppUpdateSettings(AppUpdateController& controller) : controller_(controller) {}
  std::optional<UpdateControllerState> updateState() override;
  void setAutomaticallyChecks(bool on) override;
  void checkForUpdates() override { controller_.checkForUpdates(); }

 private:
  AppUpdateController& controller_;
};

struct SettingsLink {
  std::string symbol;  // "questionmark.circle"
  std::string title;   // "Get Support"
  std::string url;     // the product's web site with the link's path
  friend bool operator==(const SettingsLink&, const SettingsLink&) = default;
};

struct PrivacySettings {
  std::string dataTitle;    // "Layouts stay on this Mac"
  std::string dataMessage;  // "Your saved window positions and folder paths are stored locally."
  // The "Share diagnostics" switch where this build can share them; else the text saying not.
  std::optional<SettingsSwitchRow> shareDiagnostics;
  std::optional<std::string> diagnosticsUnavailable;
  // "Get Support" and "Privacy Policy"; a link whose address can't be formed is left out.
  std::vector<SettingsLink> links;
  friend bool operator==(const PrivacySettings&, const PrivacySettings&) = default;
};

// `website`: the product's web site ("https://stowmere.app"), to which the links' paths are added.
PrivacySettings privacySettings(const AppModelState& state, bool diagnosticsAvailable,
                                std::string_view website);

// The settings window as the platform shows it.
class SettingsWindowPresenting {
 public:
  virtual ~SettingsWindowPresenting() = default;
  // Creates the window (780 × 580, at least 740 × 520, where it was last, else centred).
  virtual void open() = 0;
  // Shows the section the controller has selected now.
  virtual void selectionChanged() = 0;
  // De-miniaturizes it, brings it to the front with the keyboard and activates the application.
  virtual void bringToFront() = 0;
};

// The one settings window: showing it on a section selects that section and brings the window
// forward, creating it only when there is none; closing it drops it (its state is the model's).
class SettingsWindowController {
 public:
  SettingsWindowController(PanelModel& model, SettingsWindowPresenting& window)
      : model_(model), window_(window) {}

  SettingsSection selection() const { return selection_; }
  bool hasWindow() const { return hasWindow_; }

  void show(SettingsSection section);
  // The sidebar's buttons.
  void select(SettingsSection section);
  // The window closed.
  void windowClosed() { hasWindow_ = false; }

 private:
  PanelModel& model_;
  SettingsWindowPresenting& window_;
  SettingsSection selection_ = SettingsSection::general;
  bool hasWindow_ = false;
};

}  // namespace stowmere::ui

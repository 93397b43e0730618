#pragma once

// The setup screens', the settings window's and the diagnostics prompt's bridge to the
// application: the values of their logic (ui/panel/onboarding_screens.h, settings.h,
// diagnostics_prompt.h) as Qt properties, and their buttons and switches back to the model and to
// the controllers of the two windows, which it owns. The views read it as `setup`.
//
// Like the dashboard's bridge it is told of the model's changes by whoever owns the model's one
// change handler (`modelChanged()`). Main loop only.

#include <memory>
#include <string>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "app/app_model.h"
#include "platform/scheduler.h"
#include "ui/panel/diagnostics_prompt.h"
#include "ui/panel/panel_model.h"
#include "ui/panel/settings.h"

namespace stowmere::qt {

// What this build is: shown in settings and deciding what they offer.
struct SetupBuild {
  std::string shortVersion;           // "0.1.0"; empty shows "Version —"
  std::string website;                // the product's web site, for the links
  bool diagnosticsAvailable = false;  // the telemetry service is configured in this build
};

// The platform's windows the bridge's controllers drive.
struct SetupWindows {
  ui::SettingsWindowPresenting& settings;
  ui::DiagnosticsPromptPresenting& prompt;
};

class SetupBridge : public QObject {
  Q_OBJECT
  // "welcome", "access", "preferences" or "complete".
  Q_PROPERTY(QString step READ step NOTIFY onboardingChanged)
  // {filled: [3 × bool], label, accessibilityLabel}, or null once onboarding is complete.
  Q_PROPERTY(QVariant stepHeader READ stepHeader NOTIFY onboardingChanged)
  // The model's notice as the dashboard's notice card draws it, or null.
  Q_PROPERTY(QVariant notice READ notice NOTIFY noticeChanged)
  Q_PROPERTY(QVariantMap welcome READ welcome CONSTANT)
  // {title, message, requirements, action {guidance, button, isLarge, command}, checkAgain}.
  Q_PROPERTY(QVariantMap access READ access NOTIFY onboardingChanged)
  // {title, message, rows, approveLoginItem, finish}.
  Q_PROPERTY(QVariantMap preferences READ preferences NOTIFY onboardingChanged)
  // The commands of the setup screens' buttons, by name ("advance", "checkAgain" …).
  Q_PROPERTY(QVariantMap commands READ commands CONSTANT)

  // The settings window: its sidebar, the section shown and what each section holds.
  Q_PROPERTY(QVariantList sections READ sections CONSTANT)
  Q_PROPERTY(QString selectedSection READ selectedSection NOTIFY selectedSectionChanged)
  Q_PROPERTY(QVariantList generalGroups READ generalGroups NOTIFY settingsChanged)
  Q_PROPERTY(QVariantMap updates READ updates NOTIFY settingsChanged)
  Q_PROPERTY(QVariantMap privacy READ privacy NOTIFY settingsChanged)
  Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

  // The diagnostics prompt's texts, with its privacy link's address (empty when none forms).
  Q_PROPERTY(QVariantMap prompt READ prompt CONSTANT)

 public:
  SetupBridge(AppModel& model, Scheduler& mainLoop, SetupWindows windows, SetupBuild build,
              QObject* parent = nullptr);
  ~SetupBridge() override;

  // Reads the model's state again; call it from the model's change handler.
  void modelChanged();
  // Starts watching for the moment to ask about diagnostics (at start-up).
  void startDiagnosticsObservation();
  // The update controller the Updates section shows (none: this build doesn't update itself),
  // and the moment its state changed.
  void setUpdateSettings(ui::UpdateSettingsControlling* updates);
  void updatesChanged() { update(); }

  ui::SettingsWindowController& settingsWindow() { return settings_; }
  ui::DiagnosticsPromptController& diagnosticsPrompt() { return prompt_; }
  // Opens the settings window on a section.
  void showSettings(ui::SettingsSection section);

  QString step() const;
  QVariant stepHeader() const;
  QVariant notice() const { return notice_; }
  QVariantMap welcome() const;
  QVariantMap access() const { return access_; }
  QVariantMap preferences() const { return preferences_; }
  QVariantMap commands() const;
  QVariantList sections() const;
  QString selectedSection() const;
  QVariantList generalGroups() const { return generalGroups_; }
  QVariantMap updates() const { return updates_; }
  QVariantMap privacy() const { return privacy_; }
  QString versionLine() const;
  QVariantMap prompt() const;

  // A setup screen's button, by its command's number.
  Q_INVOKABLE void run(int onboardingCommand);
  // A switch of the setup screens or of settings, by its option's number.
  Q_INVOKABLE void setOption(int setupOption, bool on);
  Q_INVOKABLE void dismissNotice();
  // A sidebar button, by the section's name.
  Q_INVOKABLE void selectSection(const QString& section);
  // The Updates section's switch and button.
  Q_INVOKABLE void setAutomaticallyChecks(bool on);
  Q_INVOKABLE void checkForUpdates();
  // The prompt's buttons, and Escape or Return pressed in it.
  Q_INVOKABLE void choose(bool share);
  Q_INVOKABLE void promptKeyPressed(bool escape);

 Q_SIGNALS:
  void onboardingChanged();
  void noticeChanged();
  void selectedSectionChanged();
  void settingsChanged();

 private:
  // Tells the views when the controller shows another section.
  class SelectionTracking final : public ui::SettingsWindowPresenting {
   public:
    SelectionTracking(SetupBridge& bridge, ui::SettingsWindowPresenting& window)
        : bridge_(bridge), window_(window) {}
    void open() override;
    void selectionChanged() override;
    void bringToFront() override { window_.bringToFront(); }

   private:
    SetupBridge& bridge_;
    ui::SettingsWindowPresenting& window_;
  };

  void update();

  ui::AppModelPanel model_;
  AppModel& appModel_;
  SetupBuild build_;
  ui::UpdateSettingsControlling* updateSettings_ = nullptr;
  SelectionTracking tracking_;
  ui::SettingsWindowController settings_;
  ui::DiagnosticsPromptController prompt_;
  ui::DiagnosticsPromptObservation observation_;
  QVariant notice_;
  QVariantMap access_;
  QVariantMap preferences_;
  QVariantList generalGroups_;
  QVariantMap updates_;
  QVariantMap privacy_;
  StowmereOnboardingStep step_ = StowmereOnboardingStep::welcome;
};

}  // namespace stowmere::qt

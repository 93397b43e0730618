#pragma once

// Setup and settings: the preferences and the switches that write them, onboarding, the login
// item, the accessibility permission and the system conditions Stowmere needs (separate Desktops
// on each display, a fixed Desktop order).

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/automatic_apply.h"
#include "app/model_context.h"
#include "app/telemetry_observer.h"
#include "automation/setup_access_monitor.h"

namespace stowmere {

class SetupController {
 public:
  SetupController(ModelContext& context, TelemetryObserver& telemetry,
                  AutomaticApplyController& checks);
  ~SetupController();
  SetupController(const SetupController&) = delete;
  SetupController& operator=(const SetupController&) = delete;

  // Reads the preferences into the state (a stored false is honoured) and starts onboarding
  // where the user left it. Runs once, when the model starts.
  void loadPreferences();

  void refreshSetupStatus();
  // Re-reads the setup; true when every condition Stowmere needs holds.
  bool isSetupComplete();
  // Creates and starts the monitor that keeps the setup state current while the user fixes it.
  void startMonitor();
  // Re-reads the setup now and keeps polling while it is incomplete.
  void restartSetupPolling();
  void setAutomationEnabled(bool on);
  void setNotificationsEnabled(bool on);
  void setRestoreAfterWakeEnabled(bool on);
  // Where the system asks the user to approve the login item, when it waits for that.
  void openLoginItemSettings() { context_.services.launchAtLoginService.openLoginItemSettings(); }
  void setDiagnosticsSharingEnabled(bool on);
  // Asks the system for accessibility access; the guidance notice it showed when access is still
  // missing.
  std::optional<UserNotice> requestAccessibilityAccess();
  void openSystemSettings();
  bool shouldAskForDiagnostics() const;
  // The user answered whether to share diagnostics (in the prompt or in settings).
  bool hasDiagnosticsChoice() const;
  // While the system may reorder Desktops: the warning notice it showed, saying what to change;
  // nothing while their order is stable.
  std::optional<UserNotice> spaceOrderRefusal();

  void setLaunchAtLoginEnabled(bool on);
  void advanceOnboarding();
  void completeOnboarding();

  // Reports that the application opened (also when diagnostics are turned on).
  void reportAppOpened();

 private:
  // Whether the value was kept; a failure is shown as the notice.
  bool writeBoolean(std::string_view key, bool value);
  void storeOnboardingStep(StowmereOnboardingStep step);
  // The connected displays' UUIDs and names into the state.
  void readConnectedDisplays();

  ModelContext& context_;
  TelemetryObserver& telemetry_;
  AutomaticApplyController& checks_;
  std::unique_ptr<SetupAccessMonitor> setupMonitor_;
};

}  // namespace stowmere

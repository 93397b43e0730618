/*
 * Keeps the model's setup state in step with the stored preferences and the system.
 * loadPreferences turns stored values, or defaults, into state. Each setX switch updates the state
 * first and then writes the preference, so a failed write leaves the new value in effect and shows
 * the failure. refreshSetupStatus re-reads the permission, the Desktop settings, the displays and
 * the login item; isSetupComplete, which the monitor from startMonitor polls, builds on it.
 * Onboarding moves welcome, access, preferences, complete, and its step is stored as a number so a
 * restart resumes it.
 */
#include "app/setup_controller.h"

#include "model/errors.h"
#include "model/localization.h"
#include "model/profile_name.h"

namespace stowmere {
namespace {

std::string accessibilityGuidance() {
  return localized("Allow Stowmere in System Settings > Privacy & Security > Accessibility.");
}

// Only an integer from 0 to 3 is accepted, the same numbers storeOnboardingStep writes. A stored
// 7, a negative number or a boolean gives nothing, and loadPreferences then starts at welcome.
std::optional<StowmereOnboardingStep> storedOnboardingStep(PreferencesStoring& preferences) {
  const auto stored = preferences.value(preferenceKeys::onboardingStepVersion1);
  if (!stored) return std::nullopt;
  const auto* number = std::get_if<std::int64_t>(&*stored);
  if (number == nullptr || *number < 0 || *number > 3) return std::nullopt;
  return static_cast<StowmereOnboardingStep>(*number);
}

// The log's line for a login-item change that failed: what kind of error it was, its number, its
// text and, where the error keeps one, its cause.
std::string loginItemFailureLine(const std::exception_ptr& error) {
  // Defaults stand in for what an error can't tell: an error matching no handler gives
  // domain=unknown, code=0, description=unknown, reason=none.
  std::string domain = "unknown";
  long long code = 0;
  std::string description = "unknown";
  std::string reason = "none";
  try {
    // Handlers are tried in order, so an error matching an earlier one never reaches a later, more
    // general one. Only SystemError supplies a code, and only FileWriteError a reason.
    std::rethrow_exception(error);
  } catch (const SystemError& failure) {
    domain = "system";
    code = failure.errorNumber();
    description = failure.errorDescription();
  } catch (const FileWriteError& failure) {
    domain = "stowmere";
    description = failure.errorDescription();
    reason = failure.detail();
  } catch (const Failure& failure) {
    domain = "stowmere";
    description = failure.errorDescription();
  } catch (const std::exception& failure) {
    domain = "exception";
    description = failure.what();
  } catch (...) {
  }
  return "Open at Login update failed: domain=" + domain + ", code=" + std::to_string(code) +
         ", description=" + description + ", reason=" + reason;
}

}  // namespace

SetupController::SetupController(ModelContext& context, TelemetryObserver& telemetry,
                                 AutomaticApplyController& checks)
    : context_(context), telemetry_(telemetry), checks_(checks) {}

SetupController::~SetupController() = default;

void SetupController::loadPreferences() {
  auto& state = context_.state;
  auto& services = context_.services;
  auto& preferences = services.preferences;
  state.spaceOrderSafetyStatus = services.spaceOrderPolicyChecker.currentStatus();
  state.launchAtLoginStatus = services.launchAtLoginService.status();

  // A user who configured an earlier version is not sent through onboarding again.
  if (hasPreference(preferences, preferenceKeys::automaticDisplayRestoreEnabled) ||
      hasPreference(preferences, preferenceKeys::displayEventNotificationsEnabled)) {
    state.onboardingStep = StowmereOnboardingStep::complete;
  } else {
    state.onboardingStep =
        storedOnboardingStep(preferences).value_or(StowmereOnboardingStep::welcome);
  }

  // When a key is absent, automation, notifications and restore after wake start on, and
  // diagnostics start off.
  state.automationEnabled =
      booleanPreference(preferences, preferenceKeys::automaticDisplayRestoreEnabled, true);
  state.notificationsEnabled =
      booleanPreference(preferences, preferenceKeys::displayEventNotificationsEnabled, true);
  state.diagnosticsSharingEnabled =
      booleanPreference(preferences, preferenceKeys::anonymousDiagnosticsEnabled, false);
  state.restoreAfterWakeEnabled =
      booleanPreference(preferences, preferenceKeys::restoreAfterWakeEnabled, true);

  // Collection is set from the loaded choice, which stays off unless the user turned it on.
  services.productTelemetry.setCollectionEnabled(state.diagnosticsSharingEnabled);
  // Before onboarding ends, this request is left to completeOnboarding, which makes it then.
  if (state.notificationsEnabled && state.onboardingStep == StowmereOnboardingStep::complete) {
    services.notificationService.requestAuthorization();
  }
}

void SetupController::reportAppOpened() {
  telemetry_.appOpened(context_.state.connectedDisplayCount,
                       static_cast<std::int64_t>(context_.state.profiles.size()));
}

// Callers set the state before calling, so a false result still leaves the in-memory value in
// effect. Only Failure is caught; any other exception reaches the caller.
bool SetupController::writeBoolean(std::string_view key, bool value) {
  try {
    context_.services.preferences.setValue(key, value);
    return true;
  } catch (const Failure& failure) {
    context_.failureNotice(failure.errorDescription());
    return false;
  }
}

void SetupController::storeOnboardingStep(StowmereOnboardingStep step) {
  // The state changes even when the write fails, so onboarding still moves on during this run; the
  // next start resumes from the last step that was actually stored.
  context_.state.onboardingStep = step;
  try {
    context_.services.preferences.setValue(preferenceKeys::onboardingStepVersion1,
                                           static_cast<std::int64_t>(step));
  } catch (const Failure& failure) {
    context_.failureNotice(failure.errorDescription());
  }
}

void SetupController::refreshSetupStatus() {
  auto& state = context_.state;
  auto& services = context_.services;
  state.accessibilityTrusted = services.accessibility.isProcessTrusted();
  // Only the guidance notice that requestAccessibilityAccess shows is cleared, matched by kind and
  // exact text, so any other notice stays.
  if (state.accessibilityTrusted && state.notice && state.notice->kind == UserNotice::Kind::info &&
      state.notice->message == accessibilityGuidance()) {
    context_.setNotice(std::nullopt);
  }
  // Without a window system, the last value of separateSpacesEnabled stays.
  if (auto* screens = context_.runtime.backend.screens) {
    try {
      state.separateSpacesEnabled = screens->displaysHaveSeparateSpaces();
    } catch (const std::exception&) {
      // Keep the last reading; the next refresh asks again.
    }
  }
  state.spaceOrderSafetyStatus = services.spaceOrderPolicyChecker.currentStatus();
  readConnectedDisplays();
  state.launchAtLoginStatus = services.launchAtLoginService.status();
  // One change notification follows all the readings, so observers see them together.
  context_.changed();
}

void SetupController::readConnectedDisplays() {
  // Both are rebuilt from scratch each time. With no window system, or a failure before the first
  // screen, they end up empty; a failure midway keeps the screens read before it.
  std::map<std::string, std::string> names;
  std::set<std::string> uuids;
  if (auto* screens = context_.runtime.backend.screens) {
    try {
      for (const auto& screen : screens->screens()) {
        // Screens without a UUID are left out of both; a name that trims to empty is left out of
        // names only.
        if (!screen.uuid) continue;
        uuids.insert(*screen.uuid);
        auto name = trimmedText(screen.localizedName);
        if (!name.empty()) names.emplace(*screen.uuid, std::move(name));
      }
    } catch (const std::exception&) {
      // Unreadable screens have no names to show; saved names and numbers stand in.
    }
  }
  context_.state.connectedDisplayNamesByUUID = std::move(names);
  context_.state.currentDisplayUUIDs = std::move(uuids);
}

bool SetupController::isSetupComplete() {
  // Refreshing also publishes the state through changed(), so every poll of the monitor updates
  // observers.
  refreshSetupStatus();
  const auto& state = context_.state;
  return state.accessibilityTrusted && state.separateSpacesEnabled &&
         state.spaceOrderSafetyStatus == SpaceOrderSafetyStatus::stable;
}

void SetupController::startMonitor() {
  // The monitor calls back into this controller and is owned by setupMonitor_, so it goes with the
  // controller; calling again replaces the earlier monitor.
  setupMonitor_ = std::make_unique<SetupAccessMonitor>(context_.services.applicationActivity,
                                                       context_.services.mainLoop,
                                                       [this] { return isSetupComplete(); });
  setupMonitor_->start();
}

void SetupController::restartSetupPolling() {
  // Does nothing before startMonitor.
  if (setupMonitor_) setupMonitor_->restartPolling();
}

bool SetupController::shouldAskForDiagnostics() const {
  const auto& state = context_.state;
  // The user is asked only after onboarding, while nothing else runs, and while no answer is
  // stored; choosing in settings also stores an answer.
  return context_.services.productTelemetry.isConfigured() &&
         state.onboardingStep == StowmereOnboardingStep::complete && !state.isBusy &&
         !state.topologyCheckInProgress && !hasDiagnosticsChoice();
}

bool SetupController::hasDiagnosticsChoice() const {
  return hasPreference(context_.services.preferences, preferenceKeys::anonymousDiagnosticsEnabled);
}

std::optional<UserNotice> SetupController::spaceOrderRefusal() {
  auto& state = context_.state;
  // The status is re-read first, so a change the user just made is seen at once.
  state.spaceOrderSafetyStatus = context_.services.spaceOrderPolicyChecker.currentStatus();
  if (state.spaceOrderSafetyStatus == SpaceOrderSafetyStatus::stable) return std::nullopt;
  auto shown = context_.notice(
      UserNotice::Kind::warning,
      localized("Turn off “Automatically rearrange Spaces based on most recent use” in System "
                "Settings > Desktop & Dock, then try again."));
  context_.changed();
  return shown;
}

void SetupController::setAutomationEnabled(bool on) {
  context_.state.automationEnabled = on;
  // A setting that couldn't be kept holds until the app quits; its failure stays on show.
  const bool kept = writeBoolean(preferenceKeys::automaticDisplayRestoreEnabled, on);
  // Retries start over on every switch. Turning automation on asks for a check at once; turning it
  // off drops the check that is running.
  checks_.resetRetryAttempts();
  if (on) {
    checks_.request(AutomaticTopologyCheckReason::configurationChanged);
  } else {
    checks_.dropRunningCheck();
    // The confirmation is shown only when the value was stored; otherwise the failure notice from
    // writeBoolean stays.
    if (kept) context_.notice(UserNotice::Kind::info, localized("Automatic apply is off."));
  }
  context_.changed();
}

void SetupController::setNotificationsEnabled(bool on) {
  context_.state.notificationsEnabled = on;
  writeBoolean(preferenceKeys::displayEventNotificationsEnabled, on);
  checks_.notificationsSwitched(on);
  if (on) context_.services.notificationService.requestAuthorization();
  context_.changed();
}

void SetupController::setRestoreAfterWakeEnabled(bool on) {
  context_.state.restoreAfterWakeEnabled = on;
  writeBoolean(preferenceKeys::restoreAfterWakeEnabled, on);
  context_.changed();
}

void SetupController::setDiagnosticsSharingEnabled(bool on) {
  context_.state.diagnosticsSharingEnabled = on;
  writeBoolean(preferenceKeys::anonymousDiagnosticsEnabled, on);
  // Collection switches before reportAppOpened, so the report goes out under the new choice.
  context_.services.productTelemetry.setCollectionEnabled(on);
  if (on) reportAppOpened();
  context_.changed();
}

std::optional<UserNotice> SetupController::requestAccessibilityAccess() {
  auto& state = context_.state;
  auto& services = context_.services;
  refreshSetupStatus();
  restartSetupPolling();
  // When access is already trusted, no prompt is shown and no notice is returned.
  if (state.accessibilityTrusted) return std::nullopt;
  state.accessibilityTrusted = services.accessibility.requestTrust();
  std::optional<UserNotice> shown;
  if (!state.accessibilityTrusted)
    shown = context_.notice(UserNotice::Kind::info, accessibilityGuidance());
  // The setup is read again so that a grant made from the prompt shows at once, and polling
  // restarts against the new state.
  refreshSetupStatus();
  restartSetupPolling();
  context_.changed();
  return shown;
}

void SetupController::openSystemSettings() {
  refreshSetupStatus();
  auto& services = context_.services;
  restartSetupPolling();
  // The answer may come on any thread: it is handled on the main loop, while the model lives.
  const auto failed = context_.whileAlive<std::exception_ptr>([this](std::exception_ptr error) {
    context_.failureNotice(describeFailure(error));
    telemetry_.failed(error, telemetryOperations::openSystemSettings);
    context_.changed();
  });
  auto& mainLoop = services.mainLoop;
  const bool found =
      services.systemSettings.openSystemSettings([&mainLoop, failed](std::exception_ptr error) {
        // Only failures are posted; a null error means the settings opened and nothing more
        // happens.
        if (error) mainLoop.post([failed, error] { failed(error); });
      });
  // False means there is no settings application (NoSystemSettings always answers so), and no
  // completion is expected.
  if (!found) context_.failureNotice(localized("System Settings couldn’t be opened."));
  context_.changed();
}

void SetupController::setLaunchAtLoginEnabled(bool on) {
  auto& state = context_.state;
  auto& loginItem = context_.services.launchAtLoginService;
  try {
    state.launchAtLoginStatus = loginItem.setEnabled(on);
    if (state.launchAtLoginStatus == LaunchAtLoginStatus::requiresApproval) {
      context_.notice(UserNotice::Kind::info,
                      localized("Allow Stowmere under Open at Login in System Settings."));
    }
  } catch (...) {
    // Every exception is caught here. The status is then read back from the service, so the state
    // shows what actually holds after the failure rather than what was requested.
    const auto error = std::current_exception();
    context_.services.logging.error("LoginItem", loginItemFailureLine(error));
    state.launchAtLoginStatus = loginItem.status();
    context_.failureNotice(on ? localized("Open at Login couldn’t be enabled.")
                              : localized("Open at Login couldn’t be disabled."));
    // requested_enabled tells the report which direction failed.
    telemetry_.failed(error, telemetryOperations::openAtLogin, {{"requested_enabled", on}});
  }
  context_.changed();
}

void SetupController::advanceOnboarding() {
  auto& state = context_.state;
  switch (state.onboardingStep) {
    // welcome always moves on. access moves on only once isSetupComplete holds; otherwise the step
    // stays, and changed() still notifies.
    case StowmereOnboardingStep::welcome:
      storeOnboardingStep(StowmereOnboardingStep::access);
      break;
    case StowmereOnboardingStep::access:
      if (isSetupComplete()) storeOnboardingStep(StowmereOnboardingStep::preferences);
      break;
    case StowmereOnboardingStep::preferences: completeOnboarding(); break;
    case StowmereOnboardingStep::complete: break;
  }
  context_.changed();
}

void SetupController::completeOnboarding() {
  auto& state = context_.state;
  // This guard keeps repeat calls from sending onboarding_completed twice.
  if (state.onboardingStep == StowmereOnboardingStep::complete) return;
  storeOnboardingStep(StowmereOnboardingStep::complete);
  telemetry_.onboardingCompleted(state.automationEnabled, state.notificationsEnabled,
                                 state.launchAtLoginStatus == LaunchAtLoginStatus::enabled);
  // loadPreferences held this request back until onboarding was complete, so it is made here.
  if (state.notificationsEnabled) context_.services.notificationService.requestAuthorization();
  context_.changed();
}

}  // namespace stowmere

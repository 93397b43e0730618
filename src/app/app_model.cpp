#include "app/app_model.h"

#include "model/errors.h"
#include "model/localization.h"
#include "model/profile_name.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {
namespace {

// The user-facing text of a failure that crossed from the background or a service.
std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Failure& failure) {
    return failure.errorDescription();
  } catch (const std::exception& other) {
    return other.what();
  } catch (...) {
    return localized("An unknown error occurred.");
  }
}

bool isCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const StowmereError& failure) {
    return failure.errorCase() == StowmereError::Case::restoreCancelled;
  } catch (...) {
    return false;
  }
}

std::string accessibilityGuidance() {
  return localized("Allow Stowmere in System Settings > Privacy & Security > Accessibility.");
}

std::string windowsUnmanageable() {
  return localized(
      "Stowmere can’t manage windows right now. Quit and reopen the app, then try again.");
}

std::optional<StowmereOnboardingStep> storedOnboardingStep(PreferencesStoring& preferences) {
  const auto stored = preferences.value(preferenceKeys::onboardingStepVersion1);
  if (!stored) return std::nullopt;
  const auto* number = std::get_if<std::int64_t>(&*stored);
  if (number == nullptr || *number < 0 || *number > 3) return std::nullopt;
  return static_cast<StowmereOnboardingStep>(*number);
}

bool isComplete(const RestoreReport& report) { return report.skipped == 0 && report.failed == 0; }

}  // namespace

AppModel::AppModel(const AppModelCollaborators& collaborators, bool runsAutomaticChecks)
    : services_(collaborators),
      runsAutomaticChecks_(runsAutomaticChecks),
      lifetime_(std::make_shared<AppModel*>(this)) {
  auto& preferences = services_.preferences;
  state_.runtimeMessage = localized("Starting Stowmere…");
  state_.spaceOrderSafetyStatus = services_.spaceOrderPolicyChecker.currentStatus();
  state_.launchAtLoginStatus = services_.launchAtLoginService.status();

  // A user who configured an earlier version is not sent through onboarding again.
  if (hasPreference(preferences, preferenceKeys::automaticDisplayRestoreEnabled) ||
      hasPreference(preferences, preferenceKeys::displayEventNotificationsEnabled)) {
    state_.onboardingStep = StowmereOnboardingStep::complete;
  } else {
    state_.onboardingStep =
        storedOnboardingStep(preferences).value_or(StowmereOnboardingStep::welcome);
  }

  state_.automationEnabled =
      booleanPreference(preferences, preferenceKeys::automaticDisplayRestoreEnabled, true);
  state_.notificationsEnabled =
      booleanPreference(preferences, preferenceKeys::displayEventNotificationsEnabled, true);
  state_.diagnosticsSharingEnabled =
      booleanPreference(preferences, preferenceKeys::anonymousDiagnosticsEnabled, false);
  state_.restoreAfterWakeEnabled =
      booleanPreference(preferences, preferenceKeys::restoreAfterWakeEnabled, true);

  services_.productTelemetry.setCollectionEnabled(state_.diagnosticsSharingEnabled);
  if (state_.notificationsEnabled && state_.onboardingStep == StowmereOnboardingStep::complete) {
    services_.notificationService.requestAuthorization();
  }

  configureRuntimeServices();
  const bool configured = runtime_.profileStore != nullptr;
  const auto configurationMessage = state_.runtimeMessage;
  refresh();
  // The first refresh must not hide why the runtime couldn't be built; later ones say it shorter.
  if (!configured) state_.runtimeMessage = configurationMessage;
  services_.monitors.startMonitors();
  requestTopologyCheck(AutomaticTopologyCheckReason::startup);
  captureAppOpened();
}

AppModel::~AppModel() = default;

std::function<void()> AppModel::onMainLoop(std::function<void()> task) {
  return [alive = std::weak_ptr<AppModel*>(lifetime_), task = std::move(task)] {
    if (alive.lock()) task();
  };
}

void AppModel::changed() {
  if (changed_) changed_();
}

void AppModel::setNotice(std::optional<UserNotice> notice) { state_.notice = std::move(notice); }

void AppModel::failureNotice(const std::string& message) {
  setNotice(UserNotice{UserNotice::Kind::failure, message});
}

void AppModel::dismissNotice() {
  setNotice(std::nullopt);
  changed();
}

std::optional<std::string> AppModel::reportError(const std::exception_ptr& error,
                                                 std::string_view operation,
                                                 const ProductTelemetryProperties& properties) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return services_.productTelemetry.reportError(failure, operation, properties);
  } catch (...) {
    return std::nullopt;
  }
}

void AppModel::writeBoolean(std::string_view key, bool value) {
  try {
    services_.preferences.setValue(key, value);
  } catch (const Failure& failure) {
    failureNotice(failure.errorDescription());
  }
}

void AppModel::storeOnboardingStep(StowmereOnboardingStep step) {
  state_.onboardingStep = step;
  try {
    services_.preferences.setValue(preferenceKeys::onboardingStepVersion1,
                                   static_cast<std::int64_t>(step));
  } catch (const Failure& failure) {
    failureNotice(failure.errorDescription());
  }
}

void AppModel::captureAppOpened() {
  services_.productTelemetry.capture(
      "app_opened", {{"display_count", state_.connectedDisplayCount},
                     {"profile_count", static_cast<std::int64_t>(state_.profiles.size())}});
}

// ---- runtime ----------------------------------------------------------------------------------

void AppModel::configureRuntimeServices() {
  try {
    runtime_ = services_.runtime.configureRuntimeServices();
  } catch (...) {
    const auto error = std::current_exception();
    runtime_ = {};
    state_.runtimeReady = false;
    state_.runtimeMessage = describe(error);
    const auto code = reportError(error, telemetryOperations::runtimeRefresh);
    failureNotice(supportCodeMessage(state_.runtimeMessage, code));
  }
}

void AppModel::refresh() {
  refreshSetupStatus();
  auto fail = [&](const std::exception_ptr& error) {
    state_.connectedDisplayCount = 0;
    state_.runtimeReady = false;
    state_.runtimeMessage = describe(error);
    reportError(error, telemetryOperations::runtimeRefresh);
  };

  if (runtime_.profileStore != nullptr) {
    try {
      state_.profiles = runtime_.profileStore->loadProfiles();
    } catch (...) {
      fail(std::current_exception());
      changed();
      return;
    }
    std::set<std::string> withPrevious;
    for (const auto& profile : state_.profiles) {
      try {
        if (runtime_.profileStore->loadPreviousVersion(profile)) withPrevious.insert(profile.name);
      } catch (const std::exception&) {
        // An unreadable previous version is no previous version to offer.
      }
    }
    state_.profilesWithPreviousVersion = std::move(withPrevious);
  } else {
    state_.profiles.clear();
    state_.profilesWithPreviousVersion.clear();
  }

  if (state_.onboardingStep != StowmereOnboardingStep::complete && !state_.profiles.empty()) {
    completeOnboarding();
  }

  if (runtime_.windowSystem == nullptr) {
    state_.connectedDisplayCount = 0;
    state_.runtimeReady = false;
    state_.runtimeMessage = localized("Stowmere can’t manage windows right now");
    changed();
    return;
  }
  try {
    const auto snapshot = takeSnapshot(*runtime_.windowSystem);
    state_.connectedDisplayCount = static_cast<std::int64_t>(snapshot.displays.size());
    state_.runtimeReady = true;
    state_.runtimeMessage =
        state_.connectedDisplayCount == 1
            ? localized("Ready · 1 display connected")
            : localized("Ready · {} displays connected", state_.connectedDisplayCount);
  } catch (...) {
    fail(std::current_exception());
  }
  changed();
}

void AppModel::refreshSetupStatus() {
  state_.accessibilityTrusted = services_.accessibility.isProcessTrusted();
  if (state_.accessibilityTrusted && state_.notice &&
      state_.notice->kind == UserNotice::Kind::info &&
      state_.notice->message == accessibilityGuidance()) {
    setNotice(std::nullopt);
  }
  if (runtime_.screens != nullptr) {
    try {
      state_.separateSpacesEnabled = runtime_.screens->displaysHaveSeparateSpaces();
    } catch (const std::exception&) {
      // Keep the last reading; the next refresh asks again.
    }
  }
  state_.spaceOrderSafetyStatus = services_.spaceOrderPolicyChecker.currentStatus();
  state_.connectedDisplayNamesByUUID = connectedDisplayNames();
  state_.launchAtLoginStatus = services_.launchAtLoginService.status();
  changed();
}

std::map<std::string, std::string> AppModel::connectedDisplayNames() {
  std::map<std::string, std::string> names;
  if (runtime_.screens == nullptr) return names;
  try {
    for (const auto& screen : runtime_.screens->screens()) {
      if (!screen.uuid) continue;
      auto name = trimmedText(screen.localizedName);
      if (!name.empty()) names.emplace(*screen.uuid, std::move(name));
    }
  } catch (const std::exception&) {
    // Unreadable screens have no names to show; saved names and numbers stand in.
  }
  return names;
}

std::string AppModel::displayName(const std::string& uuid,
                                  const std::optional<std::string>& savedName,
                                  std::int64_t number) const {
  if (savedName) {
    auto trimmed = trimmedText(*savedName);
    if (!trimmed.empty()) return trimmed;
  }
  const auto connected = state_.connectedDisplayNamesByUUID.find(uuid);
  if (connected != state_.connectedDisplayNamesByUUID.end() && !connected->second.empty()) {
    return connected->second;
  }
  return localized("Display {}", number);
}

std::string AppModel::supportCodeMessage(const std::string& message,
                                         const std::optional<std::string>& code) {
  if (!code) return message;
  return message + "\n" + localized("Support Code: {}", *code);
}

bool AppModel::shouldAskForDiagnostics() {
  return services_.productTelemetry.isConfigured() &&
         state_.onboardingStep == StowmereOnboardingStep::complete && !state_.isBusy &&
         !state_.topologyCheckInProgress &&
         !hasPreference(services_.preferences, preferenceKeys::anonymousDiagnosticsEnabled);
}

// ---- settings ---------------------------------------------------------------------------------

void AppModel::setAutomationEnabled(bool on) {
  state_.automationEnabled = on;
  writeBoolean(preferenceKeys::automaticDisplayRestoreEnabled, on);
  automaticRetryAttempts_ = 0;
  if (on) {
    requestTopologyCheck(AutomaticTopologyCheckReason::configurationChanged);
  } else {
    ++topologyGeneration_;  // a running check drops its result
    pendingTopologyCheck_ = false;
    pendingTopologyCheckReason_.reset();
    setNotice(UserNotice{UserNotice::Kind::info, localized("Automatic apply is off.")});
  }
  changed();
}

void AppModel::setNotificationsEnabled(bool on) {
  state_.notificationsEnabled = on;
  writeBoolean(preferenceKeys::displayEventNotificationsEnabled, on);
  if (on) services_.notificationService.requestAuthorization();
  changed();
}

void AppModel::setRestoreAfterWakeEnabled(bool on) {
  state_.restoreAfterWakeEnabled = on;
  writeBoolean(preferenceKeys::restoreAfterWakeEnabled, on);
  changed();
}

void AppModel::setDiagnosticsSharingEnabled(bool on) {
  state_.diagnosticsSharingEnabled = on;
  writeBoolean(preferenceKeys::anonymousDiagnosticsEnabled, on);
  services_.productTelemetry.setCollectionEnabled(on);
  if (on) captureAppOpened();
  changed();
}

void AppModel::requestAccessibilityAccess() {
  refreshSetupStatus();
  services_.monitors.restartSetupPolling();
  if (state_.accessibilityTrusted) return;
  state_.accessibilityTrusted = services_.accessibility.requestTrust();
  if (!state_.accessibilityTrusted) {
    setNotice(UserNotice{UserNotice::Kind::info, accessibilityGuidance()});
  }
  refreshSetupStatus();
  services_.monitors.restartSetupPolling();
  changed();
}

void AppModel::openSystemSettings() {
  refreshSetupStatus();
  services_.monitors.restartSetupPolling();
  auto& mainLoop = services_.mainLoop;
  const bool found = services_.systemSettings.openSystemSettings(
      [this, &mainLoop, alive = std::weak_ptr<AppModel*>(lifetime_)](std::exception_ptr error) {
        if (!error) return;
        mainLoop.post([this, alive, error] {
          if (!alive.lock()) return;
          failureNotice(describe(error));
          reportError(error, telemetryOperations::openSystemSettings);
          changed();
        });
      });
  if (!found) failureNotice(localized("System Settings couldn’t be opened."));
  changed();
}

void AppModel::setLaunchAtLoginEnabled(bool on) {
  try {
    state_.launchAtLoginStatus = services_.launchAtLoginService.setEnabled(on);
    if (state_.launchAtLoginStatus == LaunchAtLoginStatus::requiresApproval) {
      setNotice(UserNotice{UserNotice::Kind::info,
                           localized("Allow Stowmere under Open at Login in System Settings.")});
    }
  } catch (...) {
    const auto error = std::current_exception();
    state_.launchAtLoginStatus = services_.launchAtLoginService.status();
    failureNotice(on ? localized("Open at Login couldn’t be enabled.")
                     : localized("Open at Login couldn’t be disabled."));
    reportError(error, telemetryOperations::openAtLogin, {{"requested_enabled", on}});
  }
  changed();
}

void AppModel::advanceOnboarding() {
  switch (state_.onboardingStep) {
    case StowmereOnboardingStep::welcome:
      storeOnboardingStep(StowmereOnboardingStep::access);
      break;
    case StowmereOnboardingStep::access:
      refreshSetupStatus();
      if (state_.accessibilityTrusted && state_.separateSpacesEnabled &&
          state_.spaceOrderSafetyStatus == SpaceOrderSafetyStatus::stable) {
        storeOnboardingStep(StowmereOnboardingStep::preferences);
      }
      break;
    case StowmereOnboardingStep::preferences: completeOnboarding(); break;
    case StowmereOnboardingStep::complete: break;
  }
  changed();
}

void AppModel::completeOnboarding() {
  if (state_.onboardingStep == StowmereOnboardingStep::complete) return;
  storeOnboardingStep(StowmereOnboardingStep::complete);
  services_.productTelemetry.capture(
      "onboarding_completed",
      {{"automation_enabled", state_.automationEnabled},
       {"notifications_enabled", state_.notificationsEnabled},
       {"open_at_login_enabled", state_.launchAtLoginStatus == LaunchAtLoginStatus::enabled}});
  if (state_.notificationsEnabled) services_.notificationService.requestAuthorization();
  changed();
}

// ---- automatic checks -------------------------------------------------------------------------

void AppModel::requestTopologyCheck(AutomaticTopologyCheckReason reason) {
  if (!runsAutomaticChecks_) return;
  if (!state_.automationEnabled && !state_.notificationsEnabled) return;
  if (state_.isBusy || state_.topologyCheckInProgress) {
    pendingTopologyCheck_ = true;
    if (!pendingTopologyCheckReason_ || !isStrongReason(*pendingTopologyCheckReason_)) {
      pendingTopologyCheckReason_ = reason;
    }
    return;
  }
  if (runtime_.windowSystem == nullptr) {
    const auto error =
        std::make_exception_ptr(StowmereError::of(StowmereError::Case::zaraZuzaUnavailable));
    const auto code = reportError(error, telemetryOperations::stabilizeDisplayTopology);
    reportAutomaticApplyDecision("skipped", "window_system_unavailable", 0, std::nullopt);
    failureNotice(supportCodeMessage(windowsUnmanageable(), code));
    changed();
    return;
  }
  cancelTopologyRetry();
  const auto effective = pendingTopologyCheckReason_ && isStrongReason(*pendingTopologyCheckReason_)
                             ? *pendingTopologyCheckReason_
                             : reason;
  pendingTopologyCheck_ = false;
  pendingTopologyCheckReason_.reset();
  services_.topologyChecker.startCheck(effective);
}

void AppModel::runPendingTopologyCheck() {
  if (!pendingTopologyCheck_ || state_.isBusy || state_.topologyCheckInProgress) return;
  const auto reason =
      pendingTopologyCheckReason_.value_or(AutomaticTopologyCheckReason::displayChange);
  pendingTopologyCheck_ = false;
  pendingTopologyCheckReason_.reset();
  requestTopologyCheck(reason);
}

void AppModel::setTopologyCheckInProgress(bool inProgress) {
  state_.topologyCheckInProgress = inProgress;
  changed();
}

void AppModel::cancelTopologyRetry() {
  topologyRetryTask_.cancel();
  topologyRetryTask_ = {};
}

void AppModel::reportAutomaticApplyDecision(std::string_view result, std::string_view reason,
                                            std::int64_t displayCount,
                                            std::optional<std::int64_t> stabilizationMilliseconds) {
  std::int64_t automaticProfiles = 0;
  for (const auto& profile : state_.profiles)
    automaticProfiles += profile.autoRestoreEnabled ? 1 : 0;
  ProductTelemetryProperties properties{{"result", std::string(result)},
                                        {"reason", std::string(reason)},
                                        {"display_count", std::max<std::int64_t>(displayCount, 0)},
                                        {"automatic_profile_count", automaticProfiles}};
  if (stabilizationMilliseconds) {
    properties["stabilization_duration_ms"] = std::max<std::int64_t>(*stabilizationMilliseconds, 0);
  }
  services_.productTelemetry.capture("automatic_apply_decision", properties);
}

// ---- layout commands --------------------------------------------------------------------------

void AppModel::setProfileName(std::string name) {
  state_.profileName = std::move(name);
  changed();
}

bool AppModel::ensureSpaceOrderIsStable() {
  state_.spaceOrderSafetyStatus = services_.spaceOrderPolicyChecker.currentStatus();
  if (state_.spaceOrderSafetyStatus == SpaceOrderSafetyStatus::stable) return true;
  setNotice(UserNotice{
      UserNotice::Kind::warning,
      localized("Turn off “Automatically rearrange Spaces based on most recent use” in System "
                "Settings > Desktop & Dock, then try again.")});
  changed();
  return false;
}

void AppModel::recordApplied(const StowmereProfile& profile) {
  appliedProfileTracker_.record(profile.name, profile.displayUUIDs());
  state_.appliedProfileName = appliedProfileTracker_.profileName;
}

bool AppModel::beginCapture(const std::string& busyLabel) {
  if (!ensureSpaceOrderIsStable()) return false;
  if (state_.isBusy || runtime_.captureService == nullptr || runtime_.profileStore == nullptr)
    return false;
  state_.isBusy = true;
  state_.busyLabel = busyLabel;
  setNotice(std::nullopt);
  state_.isSavingLayout = true;
  changed();
  return true;
}

void AppModel::saveCurrentLayout() {
  const std::string name = state_.profileName;
  if (!beginCapture(localized("Saving “{}”…", name))) return;

  auto& capture = *runtime_.captureService;
  auto& store = *runtime_.profileStore;
  runInBackground<StowmereProfile>(
      services_.background,
      [&capture, &store, name, keepAlive = runtime_.owner] {
        StowmereProfile profile = capture.captureProfile(name);
        // Saving over a layout of the same name would silently replace it (and its previous
        // version would not keep it either): a new layout needs a name of its own.
        for (const auto& existing : store.loadProfiles()) {
          if (existing.name == trimmedComposed(profile.name))
            throw StowmereError::profileAlreadyExists(existing.name);
        }
        store.save(profile);
        return profile;
      },
      [this, alive = std::weak_ptr<AppModel*>(lifetime_)](Outcome<StowmereProfile> outcome) {
        if (!alive.lock()) return;
        if (!finishCapture(outcome.error(), telemetryOperations::saveLayout)) return;
        const auto& profile = outcome.get();
        services_.productTelemetry.capture("layout_saved", profileProperties(profile));
        setNotice(
            UserNotice{UserNotice::Kind::success, localized("“{}” was saved.", profile.name)});
        state_.profileName.clear();
        refresh();
        recordApplied(profile);  // the windows are, by definition, where this layout has them
        runPendingTopologyCheck();
        changed();
      });
}

bool AppModel::finishCapture(const std::exception_ptr& error, std::string_view operation) {
  state_.isSavingLayout = false;
  state_.isBusy = false;
  state_.busyLabel.reset();
  if (!error) return true;
  failureNotice(describe(error));
  reportError(error, operation);
  runPendingTopologyCheck();
  changed();
  return false;
}

void AppModel::updateProfile(StowmereProfile layout) {
  if (!beginCapture(localized("Updating “{}”…", layout.name))) return;

  auto& capture = *runtime_.captureService;
  auto& store = *runtime_.profileStore;
  runInBackground<StowmereProfile>(
      services_.background,
      [&capture, &store, layout, keepAlive = runtime_.owner] {
        StowmereProfile profile = capture.captureProfile(layout.name);
        profile.autoRestoreEnabled = layout.autoRestoreEnabled;
        store.replace(profile);
        // The new display set may be one another automatic layout holds: only one may keep it.
        if (profile.autoRestoreEnabled) store.setAutoRestoreEnabled(profile, true);
        return profile;
      },
      [this, alive = std::weak_ptr<AppModel*>(lifetime_),
       layout](Outcome<StowmereProfile> outcome) {
        if (!alive.lock()) return;
        if (!finishCapture(outcome.error(), telemetryOperations::updateLayout)) return;
        const auto& profile = outcome.get();
        services_.productTelemetry.capture("layout_updated", profileProperties(profile));
        setNotice(
            UserNotice{UserNotice::Kind::success, localized("“{}” was updated.", layout.name)});
        refresh();
        recordApplied(profile);
        if (profile.autoRestoreEnabled) {
          automaticRetryAttempts_ = 0;
          requestTopologyCheck(AutomaticTopologyCheckReason::configurationChanged);
        }
        runPendingTopologyCheck();
        changed();
      });
}

void AppModel::renameProfile(StowmereProfile layout, const std::string& newName) {
  if (state_.isBusy || runtime_.profileStore == nullptr) return;
  try {
    runtime_.profileStore->rename(layout, newName);
  } catch (...) {
    failureNotice(describe(std::current_exception()));
    reportError(std::current_exception(), telemetryOperations::renameLayout);
    changed();
    return;
  }
  if (appliedProfileTracker_.profileName == layout.name) {
    appliedProfileTracker_.profileName = trimmedComposed(newName);
    state_.appliedProfileName = appliedProfileTracker_.profileName;
  }
  setNotice(UserNotice{UserNotice::Kind::success, localized("The layout was renamed.")});
  refresh();
}

void AppModel::deleteProfile(StowmereProfile layout) {
  if (state_.isBusy || runtime_.profileStore == nullptr) return;
  try {
    runtime_.profileStore->deleteProfile(layout);
  } catch (...) {
    failureNotice(describe(std::current_exception()));
    reportError(std::current_exception(), telemetryOperations::deleteLayout);
    changed();
    return;
  }
  appliedProfileTracker_.forget(layout);
  state_.appliedProfileName = appliedProfileTracker_.profileName;
  setNotice(UserNotice{UserNotice::Kind::success, localized("“{}” was deleted.", layout.name)});
  refresh();
}

void AppModel::recoverPreviousVersion(StowmereProfile layout) {
  if (state_.isBusy || runtime_.profileStore == nullptr) return;
  StowmereProfile recovered;
  try {
    recovered = runtime_.profileStore->restorePreviousVersion(layout);
  } catch (...) {
    failureNotice(describe(std::current_exception()));
    changed();
    return;
  }
  appliedProfileTracker_.forget(layout);
  state_.appliedProfileName = appliedProfileTracker_.profileName;
  refresh();
  setNotice(
      UserNotice{UserNotice::Kind::success,
                 recovered.displaySignature() == layout.displaySignature()
                     ? localized("The previous version was recovered. Apply it when you’re ready.")
                     : localized("The previous version was recovered. Review its displays before "
                                 "turning on automatic apply.")});
  changed();
}

void AppModel::setAutomaticApply(StowmereProfile layout, bool on) {
  if (state_.isBusy || runtime_.profileStore == nullptr) return;
  if (on && !ensureSpaceOrderIsStable()) return;
  try {
    runtime_.profileStore->setAutoRestoreEnabled(layout, on);
  } catch (...) {
    failureNotice(describe(std::current_exception()));
    reportError(std::current_exception(), telemetryOperations::configureAutomaticApply);
    changed();
    return;
  }
  services_.productTelemetry.capture("automatic_apply_changed", {{"enabled", on}});
  setNotice(UserNotice{
      UserNotice::Kind::success,
      on ? localized("“{}” will be applied automatically when these displays are connected.",
                     layout.name)
         : localized("“{}” will no longer be applied automatically.", layout.name)});
  refresh();
  if (on && state_.automationEnabled)
    requestTopologyCheck(AutomaticTopologyCheckReason::configurationChanged);
  changed();
}

// ---- apply, cancel, undo ----------------------------------------------------------------------

std::string AppModel::phaseLabel(RestoreProgress::Phase phase) {
  switch (phase) {
    case RestoreProgress::Phase::spaces: return localized("Preparing Desktops…");
    case RestoreProgress::Phase::applications: return localized("Opening apps…");
    case RestoreProgress::Phase::windows: return localized("Moving windows into place…");
  }
  return {};
}

std::string AppModel::restoreSummary(std::int64_t placed, std::int64_t notPlaced) {
  const auto placedText =
      placed == 1 ? localized("1 window placed") : localized("{} windows placed", placed);
  const auto notPlacedText = notPlaced == 1 ? localized("1 window couldn’t be placed")
                                            : localized("{} windows couldn’t be placed", notPlaced);
  return placedText + "; " + notPlacedText + ".";
}

void AppModel::applyProfile(StowmereProfile layout) {
  if (!ensureSpaceOrderIsStable()) return;
  state_.accessibilityTrusted =
      runtime_.spaceCreator != nullptr && services_.accessibility.isProcessTrusted();
  if (!state_.accessibilityTrusted) {
    requestAccessibilityAccess();
    return;
  }
  if (runtime_.restoreEngine == nullptr) {
    failureNotice(windowsUnmanageable());
    changed();
    return;
  }
  if (state_.topologyCheckInProgress) {
    ++topologyGeneration_;  // the running automatic check drops its result
    pendingTopologyCheck_ = false;
    pendingTopologyCheckReason_.reset();
  }
  cancelTopologyRetry();
  performApply(layout, false, std::nullopt, false, std::nullopt);
}

void AppModel::performApply(StowmereProfile layout, bool automatic,
                            std::optional<std::string> signature, bool notifyOutcome,
                            std::optional<std::int64_t> stabilizationMilliseconds) {
  const auto displayCount = static_cast<std::int64_t>(layout.displayUUIDs().size());
  if (state_.isBusy) {
    if (automatic)
      reportAutomaticApplyDecision("deferred", "operation_in_progress", displayCount,
                                   stabilizationMilliseconds);
    return;
  }
  if (runtime_.restoreEngine == nullptr) {
    if (automatic)
      reportAutomaticApplyDecision("skipped", "window_system_unavailable", displayCount,
                                   stabilizationMilliseconds);
    return;
  }
  if (automatic)
    reportAutomaticApplyDecision("started", "matched_profile", displayCount,
                                 stabilizationMilliseconds);

  state_.isBusy = true;
  state_.busyLabel = localized("Applying “{}”…", layout.name);
  setNotice(std::nullopt);
  state_.lastRestoreReport.reset();
  const auto startedAt = services_.clock.now();
  const std::string mode = automatic ? "automatic" : "manual";
  auto startProperties = profileProperties(layout);
  startProperties["mode"] = mode;
  services_.productTelemetry.capture("layout_apply_started", startProperties);
  services_.productTelemetry.recordOperationStep(telemetryOperations::applyLayout,
                                                 {{"mode", mode}});

  auto token = std::make_shared<RestoreCancellationToken>();
  auto timing = std::make_shared<RestorePhaseTimingCollector>();
  activeRestoreCancellation_ = token;
  const auto generation = topologyGeneration_;
  state_.undoSnapshot.reset();
  changed();

  services_.mainLoop.post(onMainLoop([this, token, name = layout.name] {
    if (token->isCancelled()) return;
    services_.operationTransition.begin(name,
                                        onMainLoop([this, token] { cancelActiveRestore(token); }));
  }));

  auto& engine = *runtime_.restoreEngine;
  auto& mainLoop = services_.mainLoop;
  auto& clock = services_.clock;
  auto progress = [this, &mainLoop, &clock, token, timing,
                   alive = std::weak_ptr<AppModel*>(lifetime_)](const RestoreProgress& report) {
    timing->beginPhase(report.phase, clock.now());
    mainLoop.post([this, alive, token, phase = report.phase] {
      if (!alive.lock() || activeRestoreCancellation_ != token || !state_.isBusy) return;
      state_.busyLabel = phaseLabel(phase);
      services_.operationTransition.setStatus(*state_.busyLabel);
      changed();
    });
  };
  services_.background.run(
      [this, &engine, layout, token, progress, automatic, signature, notifyOutcome, generation,
       startedAt, timing, keepAlive = runtime_.owner,
       alive = std::weak_ptr<AppModel*>(lifetime_)]() -> BackgroundRunning::Continuation {
        auto outcome = std::make_shared<ApplyOutcome>();
        if (!token->isCancelled()) {
          try {
            outcome->snapshot = engine.captureUndoSnapshot(layout);
          } catch (const std::exception&) {
            // Without a snapshot the apply still runs; it just can't be undone.
          }
        }
        try {
          outcome->report = engine.apply(layout, *token, progress);
        } catch (...) {
          outcome->error = std::current_exception();
        }
        return [this, alive, layout, automatic, signature, notifyOutcome, token, generation,
                startedAt, timing, outcome] {
          if (!alive.lock()) return;
          finishApply(layout, automatic, signature, notifyOutcome, token, generation, startedAt,
                      timing, std::move(*outcome));
        };
      });
}

void AppModel::finishApply(const StowmereProfile& layout, bool automatic,
                           const std::optional<std::string>& signature, bool notifyOutcome,
                           const std::shared_ptr<RestoreCancellationToken>& token,
                           std::int64_t generation, MonotonicTime startedAt,
                           const std::shared_ptr<RestorePhaseTimingCollector>& timing,
                           ApplyOutcome outcome) {
  // Positions read on another display arrangement must not be restored.
  if (topologyGeneration_ == generation && outcome.snapshot && !outcome.snapshot->entries.empty()) {
    state_.undoSnapshot = std::move(outcome.snapshot);
  }
  services_.operationTransition.finish(outcome.report && isComplete(*outcome.report), false);
  if (activeRestoreCancellation_ == token) activeRestoreCancellation_.reset();
  state_.isBusy = false;
  state_.busyLabel.reset();

  const auto now = services_.clock.now();
  auto properties = profileProperties(layout);
  properties["mode"] = std::string(automatic ? "automatic" : "manual");
  properties["duration_ms"] = wholeMilliseconds(now - startedAt);
  for (auto& [key, value] : timing->phaseDurationProperties(now)) properties[key] = value;

  const bool notify = automatic && notifyOutcome && state_.notificationsEnabled;
  if (outcome.error) {
    if (isCancellation(outcome.error)) {
      services_.productTelemetry.capture("layout_apply_cancelled", properties);
      if (!pendingTopologyCheck_) {
        setNotice(UserNotice{UserNotice::Kind::info,
                             localized("The layout was stopped before it finished.")});
      }
    } else {
      const auto code = reportError(outcome.error, telemetryOperations::applyLayout, properties);
      failureNotice(supportCodeMessage(describe(outcome.error), code));
      if (notify) {
        services_.notificationService.deliver(localized("{} Couldn’t Be Applied", layout.name),
                                              state_.notice->message);
      }
    }
    refresh();
    runPendingTopologyCheck();
    changed();
    return;
  }

  const auto& report = *outcome.report;
  const bool complete = isComplete(report);
  properties["status"] = std::string(complete ? "success" : "partial");
  properties["restored_count"] = report.restored;
  properties["skipped_count"] = report.skipped;
  properties["failed_count"] = report.failed;
  properties["created_desktop_count"] = report.createdSpaces;
  services_.productTelemetry.capture("layout_apply_completed", properties);
  std::optional<std::string> code;
  if (!complete) {
    code = services_.productTelemetry.reportError(ProductTelemetrySignal(),
                                                  telemetryOperations::applyLayout, properties);
  }
  if (automatic && signature) lastAppliedSignature_ = signature;
  state_.lastRestoreReport = report;

  if (complete) {
    recordApplied(layout);
    setNotice(UserNotice{UserNotice::Kind::success,
                         automatic ? localized("“{}” was applied automatically.", layout.name)
                                   : localized("“{}” was applied.", layout.name)});
    if (notify) {
      services_.notificationService.deliver(
          localized("{} Applied", layout.name),
          localized("Your windows were moved to their saved positions."));
    }
  } else {
    const auto summary = restoreSummary(report.restored, report.skipped + report.failed);
    setNotice(UserNotice{UserNotice::Kind::warning, supportCodeMessage(summary, code)});
    if (notify)
      services_.notificationService.deliver(localized("{} Partially Applied", layout.name),
                                            summary);
  }
  refresh();
  runPendingTopologyCheck();
  changed();
}

void AppModel::cancelActiveRestore(const std::shared_ptr<RestoreCancellationToken>& token) {
  if (!token) return;
  token->cancel();
  // A token whose run has already ended leaves the label alone: nothing is stopping any more.
  if (activeRestoreCancellation_ == token) {
    state_.busyLabel = localized("Stopping layout…");
    changed();
  }
}

void AppModel::undoLastLayout() {
  if (state_.isBusy || !state_.undoSnapshot || runtime_.restoreEngine == nullptr) return;
  if (runtime_.spaceCreator == nullptr || !services_.accessibility.isProcessTrusted()) {
    requestAccessibilityAccess();
    return;
  }
  ++topologyGeneration_;
  pendingTopologyCheck_ = false;
  pendingTopologyCheckReason_.reset();
  cancelTopologyRetry();

  auto snapshot = std::move(*state_.undoSnapshot);
  state_.undoSnapshot.reset();
  appliedProfileTracker_.reset();
  state_.appliedProfileName.reset();
  state_.isBusy = true;
  state_.busyLabel = localized("Restoring previous positions…");
  setNotice(std::nullopt);
  auto token = std::make_shared<RestoreCancellationToken>();
  activeRestoreCancellation_ = token;
  changed();

  services_.mainLoop.post(onMainLoop([this, token] {
    services_.operationTransition.begin(localized("Previous positions"),
                                        onMainLoop([this, token] { cancelActiveRestore(token); }));
  }));
  auto& engine = *runtime_.restoreEngine;
  runInBackground<RestoreReport>(
      services_.background,
      [&engine, snapshot = std::move(snapshot), token, keepAlive = runtime_.owner] {
        return engine.undo(snapshot.displays, snapshot.entries, *token);
      },
      [this, alive = std::weak_ptr<AppModel*>(lifetime_), token](Outcome<RestoreReport> outcome) {
        if (!alive.lock()) return;
        const bool complete = outcome.succeeded() && isComplete(outcome.get());
        services_.operationTransition.finish(complete, false);
        if (activeRestoreCancellation_ == token) activeRestoreCancellation_.reset();
        state_.isBusy = false;
        state_.busyLabel.reset();
        if (!outcome.succeeded()) {
          setNotice(UserNotice{UserNotice::Kind::warning, describe(outcome.error())});
        } else if (complete) {
          setNotice(UserNotice{UserNotice::Kind::success,
                               localized("Your windows are back in their previous positions.")});
        } else {
          setNotice(UserNotice{UserNotice::Kind::warning,
                               localized("Some windows could not be returned. Closed or changed "
                                         "windows were left alone.")});
        }
        runPendingTopologyCheck();
        changed();
      });
}

}  // namespace stowmere

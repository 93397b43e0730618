#include "app/layout_library.h"

#include "model/localization.h"
#include "model/profile_name.h"

namespace stowmere {

LayoutLibrary::LayoutLibrary(ModelContext& context, TelemetryObserver& telemetry,
                             SetupController& setup, AutomaticApplyController& checks)
    : context_(context), telemetry_(telemetry), setup_(setup), checks_(checks) {}

template <typename Call>
bool LayoutLibrary::storeCall(std::optional<std::string_view> operation, Call call) {
  try {
    call(*context_.runtime.profileStore);
    return true;
  } catch (...) {
    const auto error = std::current_exception();
    context_.failureNotice(describeFailure(error));
    if (operation) telemetry_.failed(error, *operation);
    context_.changed();
    return false;
  }
}

void LayoutLibrary::setProfileName(std::string name) {
  context_.state.profileName = std::move(name);
  context_.changed();
}

bool LayoutLibrary::beginCapture(const std::string& busyLabel) {
  if (!setup_.ensureSpaceOrderIsStable()) return false;
  auto& state = context_.state;
  const auto& runtime = context_.runtime;
  if (state.isBusy || runtime.captureService == nullptr || runtime.profileStore == nullptr)
    return false;
  state.isBusy = true;
  state.busyLabel = busyLabel;
  context_.setNotice(std::nullopt);
  state.isSavingLayout = true;
  context_.changed();
  return true;
}

bool LayoutLibrary::finishCapture(const std::exception_ptr& error, std::string_view operation) {
  auto& state = context_.state;
  state.isSavingLayout = false;
  state.isBusy = false;
  state.busyLabel.reset();
  if (!error) return true;
  context_.failureNotice(describeFailure(error));
  telemetry_.failed(error, operation);
  checks_.runPending();
  context_.changed();
  return false;
}

void LayoutLibrary::saveCurrentLayout() {
  const std::string name = context_.state.profileName;
  if (!beginCapture(localized("Saving “{}”…", name))) return;

  auto& capture = *context_.runtime.captureService;
  auto& store = *context_.runtime.profileStore;
  runInBackground<StowmereProfile>(
      context_.services.background,
      [&capture, &store, name, keepAlive = context_.runtime.owner] {
        StowmereProfile profile = capture.captureProfile(name);
        store.saveNew(profile);
        return profile;
      },
      context_.whileAlive<Outcome<StowmereProfile>>([this](Outcome<StowmereProfile> outcome) {
        if (!finishCapture(outcome.error(), telemetryOperations::saveLayout)) return;
        const auto& profile = outcome.get();
        telemetry_.layoutSaved(profile);
        context_.notice(UserNotice::Kind::success, localized("“{}” was saved.", profile.name));
        context_.state.profileName.clear();
        context_.refresh();
        context_.recordApplied(profile);  // the windows are, by definition, where it has them
        checks_.runPending();
        context_.changed();
      }));
}

void LayoutLibrary::updateProfile(StowmereProfile layout) {
  if (!beginCapture(localized("Updating “{}”…", layout.name))) return;

  auto& capture = *context_.runtime.captureService;
  auto& store = *context_.runtime.profileStore;
  runInBackground<StowmereProfile>(
      context_.services.background,
      [&capture, &store, layout, keepAlive = context_.runtime.owner] {
        // The store keeps the automatic mark as stored and clears it on other layouts of the new
        // display set, in the same step.
        return store.replace(capture.captureProfile(layout.name));
      },
      context_.whileAlive<Outcome<StowmereProfile>>(
          [this, name = layout.name](Outcome<StowmereProfile> outcome) {
            if (!finishCapture(outcome.error(), telemetryOperations::updateLayout)) return;
            const auto& profile = outcome.get();
            telemetry_.layoutUpdated(profile);
            context_.notice(UserNotice::Kind::success, localized("“{}” was updated.", name));
            context_.refresh();
            context_.recordApplied(profile);
            if (profile.autoRestoreEnabled) {
              checks_.resetRetryAttempts();
              checks_.request(AutomaticTopologyCheckReason::configurationChanged);
            }
            checks_.runPending();
            context_.changed();
          }));
}

void LayoutLibrary::renameProfile(StowmereProfile layout, const std::string& newName) {
  if (context_.state.isBusy || context_.runtime.profileStore == nullptr) return;
  if (!storeCall(telemetryOperations::renameLayout,
                 [&](ProfileStoring& store) { store.rename(layout, newName); }))
    return;
  auto& tracker = context_.appliedProfileTracker;
  if (tracker.profileName == layout.name) {
    tracker.profileName = trimmedComposed(newName);
    context_.state.appliedProfileName = tracker.profileName;
  }
  context_.notice(UserNotice::Kind::success, localized("The layout was renamed."));
  context_.refresh();
}

void LayoutLibrary::deleteProfile(StowmereProfile layout) {
  if (context_.state.isBusy || context_.runtime.profileStore == nullptr) return;
  if (!storeCall(telemetryOperations::deleteLayout,
                 [&](ProfileStoring& store) { store.deleteProfile(layout); }))
    return;
  context_.forgetApplied(&layout);
  context_.notice(UserNotice::Kind::success, localized("“{}” was deleted.", layout.name));
  context_.refresh();
}

void LayoutLibrary::recoverPreviousVersion(StowmereProfile layout) {
  if (context_.state.isBusy || context_.runtime.profileStore == nullptr) return;
  StowmereProfile recovered;
  // Recovering reports no failure to telemetry: the failures it meets are the user's files.
  if (!storeCall(std::nullopt,
                 [&](ProfileStoring& store) { recovered = store.restorePreviousVersion(layout); }))
    return;
  context_.forgetApplied(&layout);
  context_.refresh();
  context_.notice(
      UserNotice::Kind::success,
      recovered.displaySignature() == layout.displaySignature()
          ? localized("The previous version was recovered. Apply it when you’re ready.")
          : localized("The previous version was recovered. Review its displays before turning on "
                      "automatic apply."));
  context_.changed();
}

void LayoutLibrary::setAutomaticApply(StowmereProfile layout, bool on) {
  if (context_.state.isBusy || context_.runtime.profileStore == nullptr) return;
  if (on && !setup_.ensureSpaceOrderIsStable()) return;
  if (!storeCall(telemetryOperations::configureAutomaticApply,
                 [&](ProfileStoring& store) { store.setAutoRestoreEnabled(layout, on); }))
    return;
  telemetry_.automaticApplyChanged(on);
  context_.notice(
      UserNotice::Kind::success,
      on ? localized("“{}” will be applied automatically when these displays are connected.",
                     layout.name)
         : localized("“{}” will no longer be applied automatically.", layout.name));
  context_.refresh();
  if (on && context_.state.automationEnabled)
    checks_.request(AutomaticTopologyCheckReason::configurationChanged);
  context_.changed();
}

}  // namespace stowmere

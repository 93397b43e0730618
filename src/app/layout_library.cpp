/*
 * Keeps the stored layouts through commands that save, update, rename, delete, recover a previous
 * version and turn on automatic apply, each ending by handing an outcome to `done`. Save and
 * update capture the windows on the background runner. `beginCapture` marks the model busy before
 * that work, and `finishCapture` clears the busy state when the result comes back on the main
 * loop. The result arrives through `whileAlive`, so it is dropped once the model is gone. The
 * other commands call the store directly through `storeCall`, which turns any exception into a
 * failure notice.
 */
#include "app/layout_library.h"

#include "model/localization.h"
#include "model/profile_name.h"
#include "texts/status_texts.h"

namespace stowmere {

LayoutLibrary::LayoutLibrary(ModelContext& context, TelemetryObserver& telemetry,
                             SetupController& setup, AutomaticApplyController& checks)
    : context_(context), telemetry_(telemetry), setup_(setup), checks_(checks) {}

template <typename Call>
std::optional<UserNotice> LayoutLibrary::storeCall(std::optional<std::string_view> operation,
                                                   Call call) {
  // Every exception is caught, not only `Failure`; `describeFailure` picks the text. `changed` is
  // reported here only on failure, so on success the caller reports the change after its own
  // notice.
  try {
    call(*context_.runtime.profileStore);
    return std::nullopt;
  } catch (...) {
    const auto error = std::current_exception();
    auto shown = context_.failureNotice(describeFailure(error));
    // Telemetry hears of the failure only when the caller names an operation;
    // `recoverPreviousVersion` passes none.
    if (operation) telemetry_.failed(error, *operation);
    context_.changed();
    return shown;
  }
}

void LayoutLibrary::setProfileName(std::string name) {
  context_.state.profileName = std::move(name);
  context_.changed();
}

bool LayoutLibrary::beginCapture(const std::string& busyLabel, const CommandCompletion& done) {
  // The space-order refusal is checked before the busy test, so a refused save or update completes
  // as refused and leaves no busy state behind.
  if (auto refusal = setup_.spaceOrderRefusal()) {
    complete(done, outcomeOf(std::move(refusal), OutcomeClass::refused));
    return false;
  }
  auto& state = context_.state;
  const auto& runtime = context_.runtime;
  // A missing capture service or store counts as busy too, so the later dereferences in
  // `saveCurrentLayout` and `updateProfile` only run when both exist.
  if (state.isBusy || runtime.captureService == nullptr || runtime.profileStore == nullptr) {
    complete(done, refusedWhileBusy());
    return false;
  }
  // These stay set until `finishCapture` runs on the main loop, and meanwhile the other commands
  // here are refused as busy.
  state.isBusy = true;
  state.busyLabel = busyLabel;
  // The previous notice is cleared so it doesn't stay beside the busy label.
  context_.setNotice(std::nullopt);
  state.isSavingLayout = true;
  context_.changed();
  return true;
}

std::optional<UserNotice> LayoutLibrary::finishCapture(const std::exception_ptr& error,
                                                       std::string_view operation) {
  auto& state = context_.state;
  // The busy state is cleared on success and failure alike; on success the caller then shows its
  // own notice and reports the change.
  state.isSavingLayout = false;
  state.isBusy = false;
  state.busyLabel.reset();
  if (!error) return std::nullopt;
  auto shown = context_.failureNotice(describeFailure(error));
  telemetry_.failed(error, operation);
  // Pending automatic checks get their turn on this failure path, as the success paths give them
  // after storing.
  checks_.runPending();
  context_.changed();
  return shown;
}

void LayoutLibrary::saveCurrentLayout(CommandCompletion done) {
  // The name is copied before the background task starts, so edits to the name field during the
  // save don't change the name that is stored.
  const std::string name = context_.state.profileName;
  if (!beginCapture(localized("Saving “{}”…", name), done)) return;

  auto& capture = *context_.runtime.captureService;
  auto& store = *context_.runtime.profileStore;
  runInBackground<CapturedLayout>(
      context_.services.background,
      [&capture, &store, name, keepAlive = context_.runtime.owner] {
        auto captured = capture.capture(name);
        store.saveNew(captured.profile);
        return captured;
      },
      context_.whileAlive<Outcome<CapturedLayout>>(
          [this, done = std::move(done)](Outcome<CapturedLayout> outcome) {
            // A failed capture or store completes `done` with the notice `finishCapture` showed
            // and skips everything below.
            if (auto failure = finishCapture(outcome.error(), telemetryOperations::saveLayout))
              return complete(done, outcomeOf(std::move(failure)));
            const auto& profile = outcome.get().profile;
            telemetry_.layoutSaved(profile);
            // The windows it left out are named, so that none goes missing without a word.
            auto message = localized("“{}” was saved.", profile.name);
            // The left-out summary is appended on a new line only when it has text, so a save that
            // kept every window shows the single sentence.
            if (const auto leftOut = texts::leftOutSummary(outcome.get().leftOut); !leftOut.empty())
              message += "\n" + leftOut;
            auto shown = context_.notice(UserNotice::Kind::success, message);
            // The name field is cleared only after a successful save, so a failed one keeps the
            // typed name for another try.
            context_.state.profileName.clear();
            context_.refresh();
            context_.recordApplied(profile);  // the windows are, by definition, where it has them
            checks_.runPending();
            context_.changed();
            complete(done, outcomeOf(std::move(shown)));
          }));
}

void LayoutLibrary::updateProfile(StowmereProfile layout, CommandCompletion done) {
  if (!beginCapture(localized("Updating “{}”…", layout.name), done)) return;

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
          [this, name = layout.name, done = std::move(done)](Outcome<StowmereProfile> outcome) {
            if (auto failure = finishCapture(outcome.error(), telemetryOperations::updateLayout))
              return complete(done, outcomeOf(std::move(failure)));
            // Unlike a save, an update keeps the name it was started with for its notice.
            const auto& profile = outcome.get();
            telemetry_.layoutUpdated(profile);
            auto shown =
                context_.notice(UserNotice::Kind::success, localized("“{}” was updated.", name));
            context_.refresh();
            context_.recordApplied(profile);
            // Only a layout marked for automatic apply resets the retry count and asks for a new
            // check; otherwise only what was already pending runs.
            if (profile.autoRestoreEnabled) {
              checks_.resetRetryAttempts();
              checks_.request(AutomaticTopologyCheckReason::configurationChanged);
            }
            checks_.runPending();
            context_.changed();
            complete(done, outcomeOf(std::move(shown)));
          }));
}

void LayoutLibrary::renameProfile(StowmereProfile layout, const std::string& newName,
                                  CommandCompletion done) {
  // These commands use the store alone, so they check just the store and the busy flag, not the
  // capture service.
  if (context_.state.isBusy || context_.runtime.profileStore == nullptr)
    return complete(done, refusedWhileBusy());
  if (auto failure = storeCall(telemetryOperations::renameLayout,
                               [&](ProfileStoring& store) { store.rename(layout, newName); }))
    return complete(done, outcomeOf(std::move(failure)));
  auto& tracker = context_.appliedProfileTracker;
  // The applied marker follows the rename only when the renamed layout is the applied one; the new
  // name is passed through `trimmedComposed` before it is kept.
  if (tracker.profileName == layout.name) {
    tracker.profileName = trimmedComposed(newName);
    context_.state.appliedProfileName = tracker.profileName;
  }
  auto shown = context_.notice(UserNotice::Kind::success, localized("The layout was renamed."));
  context_.refresh();
  complete(done, outcomeOf(std::move(shown)));
}

void LayoutLibrary::deleteProfile(StowmereProfile layout, CommandCompletion done) {
  if (context_.state.isBusy || context_.runtime.profileStore == nullptr)
    return complete(done, refusedWhileBusy());
  if (auto failure = storeCall(telemetryOperations::deleteLayout,
                               [&](ProfileStoring& store) { store.deleteProfile(layout); }))
    return complete(done, outcomeOf(std::move(failure)));
  // Passing this layout rather than `nullptr` forgets only it, so a different applied layout stays
  // marked.
  context_.forgetApplied(&layout);
  auto shown =
      context_.notice(UserNotice::Kind::success, localized("“{}” was deleted.", layout.name));
  context_.refresh();
  complete(done, outcomeOf(std::move(shown)));
}

void LayoutLibrary::recoverPreviousVersion(StowmereProfile layout, CommandCompletion done) {
  if (context_.state.isBusy || context_.runtime.profileStore == nullptr)
    return complete(done, refusedWhileBusy());
  StowmereProfile recovered;
  // Recovering reports no failure to telemetry: the failures it meets are the user's files.
  if (auto failure = storeCall(std::nullopt, [&](ProfileStoring& store) {
        // `recovered` is read only after this call succeeded, since a failure returns first.
        recovered = store.restorePreviousVersion(layout);
      }))
    return complete(done, outcomeOf(std::move(failure)));
  // The windows were placed by the version just replaced, so the layout no longer shows as
  // applied.
  context_.forgetApplied(&layout);
  context_.refresh();
  auto shown = context_.notice(
      UserNotice::Kind::success,
      recovered.displaySignature() == layout.displaySignature()
          ? localized("The previous version was recovered. Apply it when you’re ready.")
          : localized("The previous version was recovered. Review its displays before turning on "
                      "automatic apply."));
  context_.changed();
  complete(done, outcomeOf(std::move(shown)));
}

void LayoutLibrary::setAutomaticApply(StowmereProfile layout, bool on, CommandCompletion done) {
  if (context_.state.isBusy || context_.runtime.profileStore == nullptr)
    return complete(done, refusedWhileBusy());
  // Only turning automatic apply on is refused by the space-order check; turning it off always
  // passes it.
  if (on) {
    if (auto refusal = setup_.spaceOrderRefusal())
      return complete(done, outcomeOf(refusal, OutcomeClass::refused));
  }
  if (auto failure = storeCall(telemetryOperations::configureAutomaticApply, [&](ProfileStoring& store) {
        store.setAutoRestoreEnabled(layout, on);
      }))
    return complete(done, outcomeOf(std::move(failure)));
  telemetry_.automaticApplyChanged(on);
  auto shown = context_.notice(
      UserNotice::Kind::success,
      on ? localized("“{}” will be applied automatically when these displays are connected.",
                     layout.name)
         : localized("“{}” will no longer be applied automatically.", layout.name));
  context_.refresh();
  // A new check is asked for only when turning on while automation is enabled; turning off asks
  // for none.
  if (on && context_.state.automationEnabled)
    checks_.request(AutomaticTopologyCheckReason::configurationChanged);
  context_.changed();
  complete(done, outcomeOf(std::move(shown)));
}

}  // namespace stowmere

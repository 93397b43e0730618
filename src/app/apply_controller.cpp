/*
 * Runs the model's restore operations (applying a layout by hand or automatically, planning one,
 * and undoing the last apply), each on the background runner, with its result handled on the main
 * loop through `context_.whileAlive`. Every operation first checks whether it may start, then
 * marks the state busy with a label and publishes a cancellation token in
 * `activeRestoreCancellation()`. Apply and undo go through `beginRun` and `endRun`, which also
 * drive the overlay; planning is busy without it. Each finished operation turns its result into a
 * notice and a CommandOutcome for its completion, then calls `checks_.runPending()` so an
 * automatic check queued meanwhile runs next.
 */
#include "app/apply_controller.h"

#include "model/errors.h"
#include "model/localization.h"
#include "texts/status_texts.h"

namespace stowmere {
namespace {

// Rethrows the stored error to tell it apart. Only a StowmereError whose case is restoreCancelled
// counts as a cancellation; any other case or exception type is a failure.
bool isCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const StowmereError& failure) {
    return failure.errorCase() == StowmereError::Case::restoreCancelled;
  } catch (...) {
    return false;
  }
}

// A report with even one skipped or failed window is partial; windows restored with warnings still
// count as complete here.
bool isComplete(const RestoreReport& report) { return report.skipped == 0 && report.failed == 0; }

std::string stoppedMessage() { return localized("The layout was stopped before it finished."); }

// Windows that reached their Desktop but kept another frame, where the window manager places
// windows itself (a tiling one): Stowmere did not place them, and the notice must not say it did.
// The report still counts them as restored, with their size warnings, as everywhere else.
std::int64_t framesKeptByWindowManager(const RestoreReport& report,
                                       const std::optional<WindowManagerDescription>& manager) {
  // Nonzero only when a window manager is known and carries a limitation text. Then every window
  // restored with a warning is taken as one it placed itself: for example, 5 restored with 2
  // warnings gives 2 kept frames.
  return manager && manager->limitation ? report.restoredWithWarning : 0;
}

}  // namespace

ApplyController::ApplyController(ModelContext& context, TelemetryObserver& telemetry,
                                 SetupController& setup, AutomaticApplyController& checks)
    : context_(context), telemetry_(telemetry), setup_(setup), checks_(checks) {}

// Returns nothing when an operation may start. The checks run in this order: busy, then the space
// order refusal, then accessibility trust, then whether a window system and engine exist. The
// trust flag in the state is refreshed on the way; it is true only with a space creator as well.
std::optional<CommandOutcome> ApplyController::refusalToApply() {
  auto& state = context_.state;
  if (state.isBusy) return refusedWhileBusy();
  if (auto refusal = setup_.spaceOrderRefusal())
    return outcomeOf(std::move(refusal), OutcomeClass::refused);
  const auto& runtime = context_.runtime;
  const bool trusted = context_.services.accessibility.isProcessTrusted();
  state.accessibilityTrusted = runtime.backend.spaceCreator != nullptr && trusted;
  // Untrusted: the access request's notice becomes the refusal, and nothing starts.
  if (!trusted) return outcomeOf(setup_.requestAccessibilityAccess(), OutcomeClass::refused);
  // Trusted, but with no window system to act on: asking for access again would show nothing.
  if (runtime.backend.spaceCreator == nullptr || runtime.restoreEngine == nullptr) {
    auto shown = context_.failureNotice(windowsUnmanageableMessage());
    context_.changed();
    return outcomeOf(std::move(shown));
  }
  return std::nullopt;
}

// A manual apply first drops a running automatic check and cancels any retry, so neither can
// follow it with another layout.
void ApplyController::applyProfile(StowmereProfile layout, CommandCompletion done) {
  if (auto refusal = refusalToApply()) return complete(done, *refusal);
  if (context_.state.topologyCheckInProgress) checks_.dropRunningCheck();
  checks_.cancelRetry();
  startApply(ApplyRun{std::move(layout), false, std::nullopt, false, nullptr, checks_.generation(),
                      nullptr, std::move(done)});
}

// Skips the refusal checks that a manual apply makes. The signature is noted only when the engine
// returns a report, and only that case can send a notification.
void ApplyController::applyAutomatically(StowmereProfile layout, std::string signature,
                                         bool notifyOutcome) {
  startApply(ApplyRun{std::move(layout), true, std::move(signature), notifyOutcome, nullptr,
                      checks_.generation(), nullptr, {}});
}

void ApplyController::planApply(StowmereProfile layout, CommandCompletion done) {
  if (auto refusal = refusalToApply()) return complete(done, *refusal);
  auto& state = context_.state;
  // Busy like any operation, so nothing else starts meanwhile, but without the overlay: nothing
  // happens on the screen. Automatic checks are left alone; a queued one runs afterwards.
  state.isBusy = true;
  state.busyLabel = localized("Planning “{}”…", layout.name);
  state.lastRestorePlan.reset();
  context_.setNotice(std::nullopt);
  // Published like an apply's token, so the same stop path cancels planning.
  const auto token = std::make_shared<RestoreCancellationToken>();
  activeRestoreCancellation() = token;
  context_.changed();

  auto& engine = *context_.runtime.restoreEngine;
  const auto name = layout.name;
  runInBackground<RestorePlan>(
      context_.services.background,
      [&engine, layout = std::move(layout), token, keepAlive = context_.runtime.owner] {
        return engine.plan(layout, *token);
      },
      context_.whileAlive<Outcome<RestorePlan>>(
          [this, token, name, done = std::move(done)](Outcome<RestorePlan> outcome) {
            auto& current = context_.state;
            // Only this run's own token is cleared; a newer run's token stays.
            if (activeRestoreCancellation() == token) activeRestoreCancellation().reset();
            current.isBusy = false;
            current.busyLabel.reset();
            CommandOutcome result;
            if (!outcome.succeeded()) {
              result = isCancellation(outcome.error())
                           ? outcomeOf(context_.notice(UserNotice::Kind::info, stoppedMessage()),
                                       OutcomeClass::stopped)
                           : outcomeOf(context_.failureNotice(describeFailure(outcome.error())));
            } else {
              const auto& plan = outcome.get();
              // Any window not placed turns the notice into a warning: 3 placed and 1 not placed
              // gives a warning.
              const auto notPlaced = plan.notPlacedCount();
              result = outcomeOf(
                  context_.notice(notPlaced == 0 ? UserNotice::Kind::info : UserNotice::Kind::warning,
                                  texts::planSummary(name, plan.placedCount(), notPlaced)));
              result.plan = plan;
              current.lastRestorePlan = plan;
            }
            // Runs after the busy flag is cleared, so the queued check does not find the model
            // busy.
            checks_.runPending();
            context_.changed();
            complete(done, result);
          }));
}

std::shared_ptr<RestoreCancellationToken> ApplyController::beginRun(
    const std::string& busyLabel, const std::string& overlayName) {
  auto& state = context_.state;
  state.isBusy = true;
  state.busyLabel = busyLabel;
  context_.setNotice(std::nullopt);
  auto token = std::make_shared<RestoreCancellationToken>();
  activeRestoreCancellation() = token;
  // The overlay shows after its own short delay; a run cancelled before then shows none.
  context_.services.mainLoop.post(context_.whileAlive([this, token, overlayName] {
    if (token->isCancelled()) return;
    context_.services.operationTransition.begin(
        overlayName, context_.whileAlive([this, token] { cancelActiveRestore(token); }));
  }));
  return token;
}

// `complete` tells the overlay whether the run placed everything, before the busy state ends.
void ApplyController::endRun(const std::shared_ptr<RestoreCancellationToken>& token,
                             bool complete) {
  context_.services.operationTransition.finish(complete, false);
  if (activeRestoreCancellation() == token) activeRestoreCancellation().reset();
  context_.state.isBusy = false;
  context_.state.busyLabel.reset();
}

void ApplyController::startApply(ApplyRun run) {
  auto& state = context_.state;
  auto& services = context_.services;
  // A copy, because `run` is moved into the completion below while the worker still needs the
  // layout.
  auto layout = run.profile;
  run.token = beginRun(localized("Applying “{}”…", layout.name), layout.name);
  state.lastRestoreReport.reset();
  // The returned handle times the phases and later records the cancellation, failure or
  // completion.
  run.telemetry = telemetry_.applyStarted(layout, run.automatic, services.clock.now());
  state.undoSnapshot.reset();
  context_.changed();

  // Progress comes on the engine's thread: the phase is timed there, the label set on the main
  // loop while this run is still the current one.
  auto& mainLoop = services.mainLoop;
  auto& clock = services.clock;
  // Progress posted by an older run, or arriving after this run has ended, is ignored.
  const auto showPhase = context_.whileAlive<RestoreProgress::Phase>(
      [this, token = run.token](RestoreProgress::Phase phase) {
        auto& current = context_.state;
        if (activeRestoreCancellation() != token || !current.isBusy) return;
        current.busyLabel = texts::phaseLabel(phase);
        context_.services.operationTransition.setStatus(*current.busyLabel);
        context_.changed();
      });
  // Called on the engine's thread: the phase is timed there at once, and only the label is posted
  // to the main loop.
  auto progress = [&mainLoop, &clock, timing = run.telemetry,
                   showPhase](const RestoreProgress& report) {
    timing->phaseBegan(report.phase, clock.now());
    mainLoop.post([showPhase, phase = report.phase] { showPhase(phase); });
  };

  auto& engine = *context_.runtime.restoreEngine;
  const auto token = run.token;
  const auto finished = context_.whileAlive<std::shared_ptr<ApplyOutcome>>(
      [this, run = std::move(run)](std::shared_ptr<ApplyOutcome> outcome) {
        finishApply(run, std::move(*outcome));
      });
  services.background.run(
      [&engine, layout = std::move(layout), token, progress, finished,
       keepAlive = context_.runtime.owner]() -> BackgroundRunning::Continuation {
        auto outcome = std::make_shared<ApplyOutcome>();
        // Captured before the engine moves anything, so the snapshot holds the positions to return
        // to. It is skipped when the run was already cancelled.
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
        // The continuation hands the shared outcome to the main-loop completion.
        return [finished, outcome] { finished(outcome); };
      });
}

void ApplyController::finishApply(const ApplyRun& run, ApplyOutcome outcome) {
  auto& state = context_.state;
  auto& services = context_.services;
  const auto& name = run.profile.name;
  // Positions read on another display arrangement must not be restored.
  if (checks_.generation() == run.generation && outcome.snapshot &&
      !outcome.snapshot->entries.empty()) {
    state.undoSnapshot = std::move(outcome.snapshot);
  }
  const auto keptFrames =
      outcome.report ? framesKeptByWindowManager(*outcome.report, state.windowManager) : 0;
  // Needs a report, nothing skipped or failed, and no frames kept by the window manager. The
  // overlay is finished before any notice is set.
  const bool whole = outcome.report && isComplete(*outcome.report) && keptFrames == 0;
  endRun(run.token, whole);

  const auto now = services.clock.now();
  // Only automatic runs that asked for it send a system notification, and only while notifications
  // are enabled; manual runs never do.
  const bool notify = run.automatic && run.notifyOutcome && state.notificationsEnabled;
  if (outcome.error) {
    CommandOutcome result;
    if (isCancellation(outcome.error)) {
      run.telemetry->cancelled(now);
      // Stopped by a change of displays, the check that comes next speaks for the displays; the
      // one who asked for the apply still learns that it stopped.
      const UserNotice stopped{UserNotice::Kind::info, stoppedMessage()};
      // With no check pending, the stop is shown. With one pending, a manual run leaves the notice
      // to the check but its caller still gets `stopped`, while an automatic run reports through
      // the checks instead.
      if (!checks_.pending()) {
        context_.setNotice(stopped);
      } else if (run.automatic) {
        // Not silent: its followers learn that it ended, and that the check pending decides next.
        checks_.applyStoppedByDisplayChange(
            static_cast<std::int64_t>(run.profile.displayUUIDs().size()));
      }
      result = outcomeOf(stopped, OutcomeClass::stopped);
    } else {
      // The failure returns a support code that is shown in the notice.
      const auto code = run.telemetry->failed(outcome.error, now);
      auto shown =
          context_.failureNotice(texts::supportCodeMessage(describeFailure(outcome.error), code));
      if (notify) {
        services.notificationService.deliver(localized("{} Couldn’t Be Applied", name),
                                             shown.message);
      }
      result = outcomeOf(std::move(shown));
    }
    context_.refresh();
    checks_.runPending();
    context_.changed();
    complete(run.done, result);
    return;
  }

  const auto& report = *outcome.report;
  const auto code = run.telemetry->completed(report, now);
  // The signature is noted only when a report came back, complete or partial, never on an error.
  if (run.automatic && run.signature) checks_.noteAppliedSignature(*run.signature);
  state.lastRestoreReport = report;

  CommandOutcome result;
  if (whole) {
    context_.recordApplied(run.profile);
    result = outcomeOf(context_.notice(UserNotice::Kind::success,
                                       run.automatic
                                           ? localized("“{}” was applied automatically.", name)
                                           : localized("“{}” was applied.", name)));
    if (notify) {
      services.notificationService.deliver(
          localized("{} Applied", name),
          localized("Your windows were moved to their saved positions."));
    }
  } else {
    // Kept frames move from placed to not placed. For example, 6 restored, 1 skipped, 0 failed and
    // 2 kept gives 4 placed and 3 not placed.
    auto summary = texts::restoreSummary(report.restored - keptFrames,
                                      report.skipped + report.failed + keptFrames);
    // Why windows can't be placed here at all, when the window manager is the reason.
    if (state.windowManager && state.windowManager->limitation)
      summary += "\n" + *state.windowManager->limitation;
    result = outcomeOf(
        context_.notice(UserNotice::Kind::warning, texts::supportCodeMessage(summary, code)));
    if (notify)
      services.notificationService.deliver(localized("{} Partially Applied", name), summary);
  }
  result.report = report;
  context_.refresh();
  checks_.runPending();
  context_.changed();
  complete(run.done, result);
}

void ApplyController::cancelActiveRestore(const std::shared_ptr<RestoreCancellationToken>& token) {
  if (!token) return;
  token->cancel();
  // A token whose run has already ended leaves the label alone: nothing is stopping any more.
  if (activeRestoreCancellation() == token) {
    context_.state.busyLabel = localized("Stopping layout…");
    context_.changed();
  }
}

void ApplyController::undoLastLayout(CommandCompletion done) {
  auto& state = context_.state;
  if (state.isBusy) return complete(done, refusedWhileBusy());
  if (!state.undoSnapshot)
    return complete(done, outcomeOf(UserNotice{UserNotice::Kind::failure, nothingToUndoMessage()}));
  // Without an engine this reuses the busy refusal.
  if (context_.runtime.restoreEngine == nullptr) return complete(done, refusedWhileBusy());
  if (context_.runtime.backend.spaceCreator == nullptr ||
      !context_.services.accessibility.isProcessTrusted()) {
    return complete(done,
                    outcomeOf(setup_.requestAccessibilityAccess(), OutcomeClass::refused));
  }
  // Unlike a manual apply, this drops the check without first asking whether one is in progress.
  checks_.dropRunningCheck();
  checks_.cancelRetry();

  // The snapshot is taken out and cleared before the run starts, so it can be undone only once,
  // even if the undo fails.
  auto snapshot = std::move(*state.undoSnapshot);
  state.undoSnapshot.reset();
  context_.forgetApplied(nullptr);
  const auto token =
      beginRun(localized("Restoring previous positions…"), localized("Previous positions"));
  context_.changed();

  auto& engine = *context_.runtime.restoreEngine;
  runInBackground<RestoreReport>(
      context_.services.background,
      [&engine, snapshot = std::move(snapshot), token, keepAlive = context_.runtime.owner] {
        return engine.undo(snapshot.displays, snapshot.entries, *token);
      },
      context_.whileAlive<Outcome<RestoreReport>>(
          [this, token, done = std::move(done)](Outcome<RestoreReport> outcome) {
            // Whole only when the undo succeeded and nothing was skipped or failed; a thrown error
            // becomes a warning notice, not a failure notice.
            const bool whole = outcome.succeeded() && isComplete(outcome.get());
            endRun(token, whole);
            UserNotice shown;
            if (!outcome.succeeded()) {
              shown = context_.notice(UserNotice::Kind::warning, describeFailure(outcome.error()));
            } else if (whole) {
              shown = context_.notice(UserNotice::Kind::success,
                                      localized("Your windows are back in their previous positions."));
            } else {
              // How many windows went back and how many didn't, then why some may not have.
              const auto& report = outcome.get();
              shown = context_.notice(
                  UserNotice::Kind::warning,
                  texts::restoreSummary(report.restored, report.skipped + report.failed) + "\n" +
                      localized("Some windows could not be returned. Closed or changed windows "
                                "were left alone."));
            }
            checks_.runPending();
            context_.changed();
            complete(done, outcomeOf(std::move(shown)));
          }));
}

}  // namespace stowmere

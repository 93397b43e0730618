#pragma once

// Applying a layout and undoing the last apply: the checks before either may run, the run on the
// background runner with its progress and cancellation, the overlay while it runs, and its
// outcome as a notice, an undo snapshot, a notification and telemetry, and to whoever asked.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/automatic_apply.h"
#include "app/model_context.h"
#include "app/setup_controller.h"
#include "app/telemetry_observer.h"
#include "model/restore_cancellation.h"

namespace stowmere {

class ApplyController {
 public:
  ApplyController(ModelContext& context, TelemetryObserver& telemetry, SetupController& setup,
                  AutomaticApplyController& checks);

  void applyProfile(StowmereProfile profile, CommandCompletion done);
  // A dry run of applyProfile: what applying would do, read on the background task and kept as
  // `lastRestorePlan`, with a notice that says so. Changes no window, Desktop or application, and
  // leaves the undo snapshot, the applied layout, telemetry and the overlay alone.
  void planApply(StowmereProfile profile, CommandCompletion done);
  // The apply the automatic checks decided on (they decided that it may start): on the topology
  // whose signature it records, with an outcome notification when one is owed.
  void applyAutomatically(StowmereProfile profile, std::string signature, bool notifyOutcome);
  void cancelActiveRestore(const std::shared_ptr<RestoreCancellationToken>& token);
  // With nothing to undo the outcome says so; the views, which offer undo only then, show nothing.
  void undoLastLayout(CommandCompletion done);

 private:
  // Whether a command's apply (or its dry run) may start now: the one place that decides. Its
  // refusal is the outcome to complete with: nothing while another operation runs, otherwise the
  // notice each failed check showed (or asking for access). Nothing when it may start.
  std::optional<CommandOutcome> refusalToApply();

  // One apply in flight: what it was asked to do and what it has to report when it ends.
  struct ApplyRun {
    StowmereProfile profile;
    bool automatic = false;
    std::optional<std::string> signature;
    bool notifyOutcome = false;
    std::shared_ptr<RestoreCancellationToken> token;
    std::int64_t generation = 0;  // the topology generation it started in
    std::shared_ptr<TelemetryObserver::Apply> telemetry;
    CommandCompletion done;
  };
  // What the background part of an apply produced.
  struct ApplyOutcome {
    std::optional<RestoreUndoSnapshot> snapshot;
    std::optional<RestoreReport> report;
    std::exception_ptr error;
  };

  // Shows the model busy with a new cancellable run and begins the overlay for `name`.
  std::shared_ptr<RestoreCancellationToken> beginRun(const std::string& busyLabel,
                                                     const std::string& overlayName);
  // Ends the run of `token`: finishes the overlay and clears the busy state.
  void endRun(const std::shared_ptr<RestoreCancellationToken>& token, bool complete);
  // Runs an apply that may start: nothing is checked any more.
  void startApply(ApplyRun run);
  void finishApply(const ApplyRun& run, ApplyOutcome outcome);
  std::shared_ptr<RestoreCancellationToken>& activeRestoreCancellation() {
    return context_.activeRestoreCancellation;
  }

  ModelContext& context_;
  TelemetryObserver& telemetry_;
  SetupController& setup_;
  AutomaticApplyController& checks_;
};

}  // namespace stowmere

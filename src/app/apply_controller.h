#pragma once

// Applying a layout and undoing the last apply: the checks before either may run, the run on the
// background runner with its progress and cancellation, the overlay while it runs, and its
// outcome as a notice, an undo snapshot, a notification and telemetry.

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

  void applyProfile(StowmereProfile profile);
  // A dry run of applyProfile: what applying would do, read on the background task and kept as
  // `lastRestorePlan`, with a notice that says so. Changes no window, Desktop or application, and
  // leaves the undo snapshot, the applied layout, telemetry and the overlay alone.
  void planApply(StowmereProfile profile);
  void performApply(StowmereProfile profile, bool automatic, std::optional<std::string> signature,
                    bool notifyOutcome, std::optional<std::int64_t> stabilizationMilliseconds);
  void cancelActiveRestore(const std::shared_ptr<RestoreCancellationToken>& token);
  void undoLastLayout();

 private:
  // The checks an apply (or its dry run) must pass first; each sets its own notice or asks for
  // access when it fails.
  bool readyToApply();

  // One apply in flight: what it was asked to do and what it has to report when it ends.
  struct ApplyRun {
    StowmereProfile profile;
    bool automatic = false;
    std::optional<std::string> signature;
    bool notifyOutcome = false;
    std::shared_ptr<RestoreCancellationToken> token;
    std::int64_t generation = 0;  // the topology generation it started in
    std::shared_ptr<TelemetryObserver::Apply> telemetry;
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
  void finishApply(const ApplyRun& run, ApplyOutcome outcome);
  void reportDecision(const StowmereProfile& profile, std::string_view result,
                      std::string_view reason, std::optional<std::int64_t> stabilization);
  std::shared_ptr<RestoreCancellationToken>& activeRestoreCancellation() {
    return context_.activeRestoreCancellation;
  }

  ModelContext& context_;
  TelemetryObserver& telemetry_;
  SetupController& setup_;
  AutomaticApplyController& checks_;
};

}  // namespace stowmere

#pragma once

// How one command of the model ended, for whoever asked for it: the panel's button, the
// command-line tool in its own process, a client of the agent. Every command a client can ask for
// (save, update, apply and its dry run, undo, rename, delete, recover, automatic on and off,
// status) completes exactly once with its outcome, on the main loop, once the model's state shows
// its end; also when it is refused before it starts. Nobody has to compare the state before and
// after to learn what a command did.

#include <functional>
#include <optional>

#include "model/notice.h"
#include "model/restore_report.h"
#include "restore/restore_types.h"

namespace stowmere {

// What the outcome means for a caller that ends with it (the command line's exit status): done,
// partly done (a partial apply, a dry run that would leave windows unplaced), refused before it
// started (another operation runs, a setup condition is not met), stopped before it finished (a
// change of displays, the agent ending), or failed.
enum class OutcomeClass { success, warning, failure, refused, stopped };

struct CommandOutcome {
  // What the command has to say: the notice it showed, or, for a refusal the views never show
  // (there is nothing to undo), the one its caller is told. Nothing when it did nothing to speak
  // of (refused while another operation ran).
  std::optional<UserNotice> notice;
  // An apply's report, when it ran to one.
  std::optional<RestoreReport> report;
  // A dry run's plan, when it found one.
  std::optional<RestorePlan> plan;
  OutcomeClass outcomeClass = OutcomeClass::success;
  friend bool operator==(const CommandOutcome&, const CommandOutcome&) = default;
};

// The class a notice's kind means: failure and warning as they are, success and information (and
// no notice) a success.
inline OutcomeClass outcomeClassOf(const std::optional<UserNotice>& notice) {
  if (!notice) return OutcomeClass::success;
  switch (notice->kind) {
    case UserNotice::Kind::failure: return OutcomeClass::failure;
    case UserNotice::Kind::warning: return OutcomeClass::warning;
    default: return OutcomeClass::success;
  }
}

// An outcome that is its notice (and class) alone.
inline CommandOutcome outcomeOf(std::optional<UserNotice> notice) {
  const auto outcomeClass = outcomeClassOf(notice);
  return {std::move(notice), std::nullopt, std::nullopt, outcomeClass};
}

// An outcome of its notice with the class it has whatever the notice's kind (a refusal shown as
// a warning or as information, a stop shown as information).
inline CommandOutcome outcomeOf(std::optional<UserNotice> notice, OutcomeClass outcomeClass) {
  return {std::move(notice), std::nullopt, std::nullopt, outcomeClass};
}

// A command refused because another operation runs: the views show nothing (their buttons are
// disabled meanwhile); whoever asked learns that nothing was done.
inline CommandOutcome refusedWhileBusy() { return outcomeOf(std::nullopt, OutcomeClass::refused); }

// Called once with a command's outcome; may be empty (nobody asked).
using CommandCompletion = std::function<void(const CommandOutcome&)>;

inline void complete(const CommandCompletion& done, const CommandOutcome& outcome) {
  if (done) done(outcome);
}

}  // namespace stowmere

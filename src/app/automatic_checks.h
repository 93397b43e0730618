#pragma once

// The queue of automatic topology checks: a check asked for while an operation or another check
// runs waits (keeping the strongest reason) and runs once the model is idle; a newer event makes
// a running check's result stale through the topology generation. The check itself (waiting for
// stable displays, finding the automatic layout, applying it) is the topology checker's.

#include <cstdint>
#include <optional>
#include <string>

#include "app/model_context.h"
#include "app/telemetry_observer.h"
#include "platform/scheduler.h"

namespace stowmere {

class AutomaticCheckQueue {
 public:
  // A queue of a model that runs one command and ends (the command-line tool's) passes
  // `runsChecks` false: reacting to the displays is the agent's job, and a check it started would
  // be abandoned half-way.
  AutomaticCheckQueue(ModelContext& context, TelemetryObserver& telemetry, bool runsChecks);

  void request(AutomaticTopologyCheckReason reason);
  void runPending();
  void setInProgress(bool inProgress);
  // The running check drops its result and nothing stays queued: the user acted, or turned
  // automatic apply off.
  void dropRunningCheck();
  void cancelRetry();
  void resetRetryAttempts() { retryAttempts_ = 0; }
  void noteAppliedSignature(std::string signature) { lastAppliedSignature_ = std::move(signature); }

  bool pending() const { return pending_; }
  std::optional<AutomaticTopologyCheckReason> pendingReason() const { return pendingReason_; }
  std::int64_t generation() const { return generation_; }
  const std::optional<std::string>& lastAppliedSignature() const { return lastAppliedSignature_; }
  std::int64_t automaticProfileCount() const;

 private:
  ModelContext& context_;
  TelemetryObserver& telemetry_;
  bool runsChecks_;
  bool pending_ = false;
  std::optional<AutomaticTopologyCheckReason> pendingReason_;
  std::int64_t generation_ = 0;
  std::optional<std::string> lastAppliedSignature_;
  TaskHandle retryTask_;
  std::int64_t retryAttempts_ = 0;
};

}  // namespace stowmere

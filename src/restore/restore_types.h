#pragma once

// The values that pass between the phases of an apply: its settings, the progress it reports, the
// outcome of planning each placement and the result of verifying each window.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "model/profile.h"
#include "model/restore_report.h"
#include "model/snapshot.h"

namespace stowmere {

// Fixed at construction. Durations are in seconds, the tolerance in points.
struct RestoreSettings {
  double applicationReadyTimeout = 8;
  double applicationPollInterval = 0.15;
  double spaceCreationTimeout = 5;
  double spaceCreationPollInterval = 0.15;
  double windowPlacementTimeout = 3;
  double windowPlacementPollInterval = 0.1;
  double windowMoveRetryInterval = 0.35;
  double frameRetryInterval = 0.15;
  std::int64_t maximumFrameRestoreAttempts = 3;
  double frameTolerance = 4;
  double launchedWindowStabilityDuration = 0.75;
  friend bool operator==(const RestoreSettings&, const RestoreSettings&) = default;
};

struct RestoreProgress {
  enum class Phase { spaces, applications, windows };
  Phase phase = Phase::spaces;
  std::string message;  // localized
  std::int64_t completed = 0;
  std::int64_t total = 0;
  friend bool operator==(const RestoreProgress&, const RestoreProgress&) = default;
};

// Runs on the engine's thread; must return quickly.
using RestoreProgressHandler = std::function<void(const RestoreProgress&)>;

// A window that is to be put on its Desktop and given its frame.
struct PendingWindowRestore {
  std::int64_t windowID = 0;
  std::string appName;
  std::int64_t displayIndex = 0;
  std::int64_t spaceOrdinal = 0;
  ManagedSpace targetSpace;
  NormalizedFrame normalizedFrame;
  ManagedDisplay display;
  bool applicationWasLaunched = false;
  friend bool operator==(const PendingWindowRestore&, const PendingWindowRestore&) = default;
};

// What planning made of one placement.
struct PreparedRestore {
  struct Skipped {  // left out; counts as skipped
    RestoreEvent event;
    friend bool operator==(const Skipped&, const Skipped&) = default;
  };
  struct Informational {  // left out without counting: the application isn't available
    RestoreEvent event;
    friend bool operator==(const Informational&, const Informational&) = default;
  };
  struct Failed {  // counts as failed
    RestoreEvent event;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Skipped, Informational, Failed, PendingWindowRestore> outcome;
  friend bool operator==(const PreparedRestore&, const PreparedRestore&) = default;
};

struct WindowVerificationResult {
  struct Verified {  // on its target Space; the warning when the frame wasn't fully restored
    std::optional<RestoreEvent> frameWarning;
    friend bool operator==(const Verified&, const Verified&) = default;
  };
  struct UnexpectedSpace {  // ended on another Space
    std::int64_t spaceIndex = 0;
    friend bool operator==(const UnexpectedSpace&, const UnexpectedSpace&) = default;
  };
  struct Failed {  // not verified; a complete sentence
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Verified, UnexpectedSpace, Failed> value;
  friend bool operator==(const WindowVerificationResult&,
                         const WindowVerificationResult&) = default;
};

}  // namespace stowmere

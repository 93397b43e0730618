#pragma once

// The values that pass between the phases of an apply: its settings, the progress it reports, the
// outcome of planning each placement, the result of verifying each window, and the plan a dry run
// returns.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

// How planning found the window a placement stands for.
enum class WindowMatchReason {
  folder,     // a Finder window that shows the saved folder
  title,      // a window of the application with the saved title
  ordinal,    // the application's window at the saved position among its windows
  firstFree,  // the application's first window no earlier placement took
};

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
  WindowMatchReason match = WindowMatchReason::title;
  std::string windowTitle;  // the window's title when it was found
  std::optional<WindowStates> states;  // given back once the window is placed, when known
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
  // Only in a dry run: the application is still to be opened, and the placement would take a
  // window it opens. `target` says where that window would go; it has no window number or title
  // yet (0 and empty).
  struct OpenedWindow {
    PendingWindowRestore target;
    friend bool operator==(const OpenedWindow&, const OpenedWindow&) = default;
  };
  std::variant<Skipped, Informational, Failed, PendingWindowRestore, OpenedWindow> outcome;
  friend bool operator==(const PreparedRestore&, const PreparedRestore&) = default;
};

// What applying a layout would do to the windows as they are now, worked out without changing
// anything: the Desktops it would create, the applications it would open and, placement by
// placement, the window it would take and where that window would go. The apply runs the same
// planning, phase by phase, on the windows as they are once Desktops and applications are ready.
struct RestorePlan {
  struct DesktopCreation {
    ManagedDisplay display;
    std::int64_t existing = 0;  // the display's ordinary Desktops now
    std::int64_t needed = 0;    // the ordinary Desktops the layout needs there
    friend bool operator==(const DesktopCreation&, const DesktopCreation&) = default;
  };
  struct ApplicationOpening {
    std::string bundleIdentifier;
    std::string app;              // its name in the layout
    bool reopensFolders = false;  // Finder runs already: its saved folders are opened again
    friend bool operator==(const ApplicationOpening&, const ApplicationOpening&) = default;
  };
  struct Placement {
    WindowPlacement saved;
    PreparedRestore outcome;
    friend bool operator==(const Placement&, const Placement&) = default;
  };
  std::vector<DesktopCreation> desktops;         // displays in UUID order
  std::vector<ApplicationOpening> applications;  // in identifier order
  std::vector<Placement> placements;             // one per placement, in layout order

  // Placements that would get a window, and those that would count as skipped or failed.
  std::int64_t placedCount() const;
  std::int64_t notPlacedCount() const;
  friend bool operator==(const RestorePlan&, const RestorePlan&) = default;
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

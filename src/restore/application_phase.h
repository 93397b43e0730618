#pragma once

// The second phase of an apply: every application the layout places windows for must be running
// and must have opened as many windows as it has placements. Missing applications are opened
// without coming to the front, saved Finder folders are reopened, and the phase waits, bounded,
// for the new windows to appear and keep the titles the layout expects.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/profile.h"
#include "model/restore_cancellation.h"
#include "platform/clock.h"
#include "restore/restore_support.h"
#include "restore/restore_types.h"
#include "windowsystem/application_launching.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {

struct ApplicationPhaseResult {
  std::vector<ManagedWindow> candidates;  // the standard windows after waiting
  std::set<std::string> unavailable;      // applications that couldn't be found or opened
  std::set<std::string> opened;           // applications opened by this phase
  friend bool operator==(const ApplicationPhaseResult&, const ApplicationPhaseResult&) = default;
};

// What the phase would do, found without opening anything.
struct ApplicationPhasePlan {
  std::vector<RestorePlan::ApplicationOpening> openings;  // in identifier order
  std::set<std::string> unavailable;  // not running and not installed: can't be opened
  std::set<std::string> opened;       // the applications of `openings`
  friend bool operator==(const ApplicationPhasePlan&, const ApplicationPhasePlan&) = default;
};

// The numbers of the windows that carry the placements' titles, one per placement in order, each
// window taken once; nothing when a placement has a blank title or finds no such window. Two equal
// signatures in a row tell that a launched application's windows exist and have settled.
std::optional<std::vector<std::int64_t>> titleSignature(
    const std::vector<WindowPlacement>& placements, const std::vector<ManagedWindow>& windows);

class ApplicationPhase {
 public:
  // Opening applications is given this long before the phase waits for their windows.
  static constexpr double launchTimeoutSeconds = 4;
  // Applications that were running and got nothing to reopen are waited for this long.
  static constexpr double runningApplicationGraceSeconds = 1;

  ApplicationPhase(WindowSystemControlling& windowSystem, ApplicationLaunching& launcher,
                   BundleIdentifierLookup& bundles, Clock& clock, const RestoreSettings& settings)
      : windowSystem_(windowSystem),
        launcher_(launcher),
        bundles_(bundles),
        clock_(clock),
        settings_(settings) {}

  // `connected`: the placements whose display is connected, in layout order. When the token is
  // cancelled while waiting, returns at once with what it has (the caller then stops the apply).
  ApplicationPhaseResult prepareApplications(const std::vector<WindowPlacement>& connected,
                                             std::vector<ManagedWindow> candidates,
                                             const RestoreCancellationToken& cancellation,
                                             std::vector<RestoreEvent>& events,
                                             const RestoreProgressHandler& progress);

  // What prepareApplications would open for these placements and windows; asks only which
  // applications run and which are installed.
  ApplicationPhasePlan plan(const std::vector<WindowPlacement>& connected,
                            const std::vector<ManagedWindow>& candidates);

 private:
  // The applications the placements need windows of, and which of them have too few.
  struct Needs {
    std::map<std::string, std::string> appNames;
    std::map<std::string, std::int64_t> required;  // windows needed, per application
    std::map<std::string, std::vector<WindowPlacement>> placementsByBundle;
    std::set<std::string> satisfied;   // have enough windows
    std::set<std::string> running;     // too few windows, running
    std::set<std::string> notRunning;  // too few windows, not running
  };
  Needs needs(const std::vector<WindowPlacement>& connected,
              const std::vector<ManagedWindow>& candidates);
  std::int64_t windowCount(const std::vector<ManagedWindow>& windows, const std::string& bundle);

  WindowSystemControlling& windowSystem_;
  ApplicationLaunching& launcher_;
  BundleIdentifierLookup& bundles_;
  Clock& clock_;
  const RestoreSettings& settings_;
};

}  // namespace stowmere

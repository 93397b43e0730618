#pragma once

// What a dry run of an apply found, as people read it: one line per placement (the window it
// would take, where it would go and why), then the Desktops to create and the apps to open. The
// command line prints these lines, in its own process and from the agent's answer alike.

#include <optional>
#include <string>
#include <vector>

#include "restore/restore_types.h"
#include "texts/layout_details.h"

namespace stowmere::texts {

// A planned placement that gets a window, one found or one its application still has to open.
struct PlannedTarget {
  const PendingWindowRestore& target;
  bool opened;      // the window is one its application opens
  bool newDesktop;  // its Desktop is one the apply would create
};

// Nothing for a placement that would be skipped, failed or only informs.
std::optional<PlannedTarget> plannedTarget(const RestorePlan& plan,
                                           const RestorePlan::Placement& placement);

// The line the apply's report would give for a placement.
RestoreEvent plannedEvent(const RestorePlan::Placement& placement);

// “Notes “Todo” (window 7) → Display 1, Desktop 2 at 0, 0, 800 × 600: found by its title”, …,
// "Desktops to create:" with a line per display, "Apps to open:" with a line per app.
std::vector<std::string> planLines(const RestorePlan& plan, const DisplayNaming& naming);

}  // namespace stowmere::texts

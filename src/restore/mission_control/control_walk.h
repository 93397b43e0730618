#pragma once

// One look at Mission Control: a breadth-first walk over the accessibility trees of the Dock and
// WindowManager processes that keeps every element a user could press (and Mission Control's
// add button whatever it offers), remembering for each the identifiers above it and the display
// it belongs to.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/accessibility_elements.h"
#include "restore/mission_control/add_desktop_locator.h"

namespace stowmere {

struct ControlWalk {
  std::vector<MissionControlControlSnapshot> snapshots;
  std::map<std::int64_t, AccessibilityElement> elements;  // by the snapshot's nodeID
};

// A walk visits at most this many elements; a bigger tree is not Mission Control's.
inline constexpr std::size_t kMaximumWalkedElements = 5000;

// The bundle identifier of each provider's process.
const char* bundleIdentifier(MissionControlProvider provider);

// Nothing when neither process runs or the trees hold more than kMaximumWalkedElements elements.
// Reads every attribute once per element.
std::optional<ControlWalk> collectControlSnapshots(AccessibilityElementAccessing& accessibility);

}  // namespace stowmere

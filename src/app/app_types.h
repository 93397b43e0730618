#pragma once

// Small enumerations the model publishes and the user interface shows.

#include <cstdint>

#include "automation/space_order_policy.h"

namespace stowmere {

enum class LaunchAtLoginStatus { disabled, enabled, requiresApproval, unavailable };

// Stored as its integer value, so the order is part of the preferences format.
enum class StowmereOnboardingStep : std::int64_t {
  welcome = 0,
  access = 1,
  preferences = 2,
  complete = 3
};

// Why an automatic topology check runs. The last two are strong: while queued they are not
// replaced by a weaker reason, and they apply a layout even to a topology it was applied to.
enum class AutomaticTopologyCheckReason {
  startup,
  displayChange,
  retry,
  workspaceResume,
  configurationChanged
};

inline bool isStrongReason(AutomaticTopologyCheckReason reason) {
  return reason == AutomaticTopologyCheckReason::workspaceResume ||
         reason == AutomaticTopologyCheckReason::configurationChanged;
}

}  // namespace stowmere

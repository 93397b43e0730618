#pragma once

#include <optional>
#include <set>
#include <string>

#include "model/profile.h"

namespace stowmere {

// Which layout the windows are known to be in, and for which displays: set after a save, an
// update and a complete apply; forgotten when that layout is deleted or recovered.
struct AppliedProfileTracker {
  std::optional<std::string> profileName;
  std::optional<std::set<std::string>> displayUUIDs;  // present exactly when profileName is

  void record(std::string name, std::set<std::string> displays) {
    profileName = std::move(name);
    displayUUIDs = std::move(displays);
  }
  void forget(const StowmereProfile& profile) {
    if (profileName && *profileName == profile.name) reset();
  }
  void reset() {
    profileName.reset();
    displayUUIDs.reset();
  }
  friend bool operator==(const AppliedProfileTracker&, const AppliedProfileTracker&) = default;
};

}  // namespace stowmere

#pragma once

// Decides, for a stable set of connected displays, which layout to apply automatically, whether
// to wait for more displays, and what changed since the last stable set. Plain values without
// services or input and output; the model keeps one of each and changes them on the main loop.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/profile.h"

namespace stowmere {

struct AutomaticProfileResolution {
  enum class Kind {
    matched,    // apply `profile`
    retry,      // an automatic layout covers more displays than are connected: more may come
    unmatched,  // no automatic layout for these displays
  };
  Kind kind = Kind::unmatched;
  std::optional<StowmereProfile> profile;  // present exactly when matched
  friend bool operator==(const AutomaticProfileResolution&,
                         const AutomaticProfileResolution&) = default;
};

struct AutomaticProfileResolutionCoordinator {
  int maximumRetryAttempts = 4;
  int retryAttempts = 0;

  // `profiles` in the store's order (newest first): the first automatic layout for exactly these
  // displays; else `retry` while an automatic layout's displays strictly contain them (at most
  // `maximumRetryAttempts` times in a row); else `unmatched`.
  AutomaticProfileResolution resolve(const std::vector<StowmereProfile>& profiles,
                                     const std::set<std::string>& connected);
  friend bool operator==(const AutomaticProfileResolutionCoordinator&,
                         const AutomaticProfileResolutionCoordinator&) = default;
};

struct DisplayConnectionChange {
  enum class Kind { none, connected, disconnected, changed };
  Kind kind = Kind::none;
  std::int64_t connected = 0;     // displays that are new
  std::int64_t disconnected = 0;  // displays that are gone
  friend bool operator==(const DisplayConnectionChange&, const DisplayConnectionChange&) = default;
};

struct StableDisplayConnectionCoordinator {
  std::set<std::string> stableDisplayUUIDs;          // the displays of the last stable reading
  std::set<std::string> latestObservedDisplayUUIDs;  // the displays seen most recently

  // Compares with the last stable set and makes `current` the new one (both fields).
  DisplayConnectionChange recordStableDisplays(const std::set<std::string>& current);
  friend bool operator==(const StableDisplayConnectionCoordinator&,
                         const StableDisplayConnectionCoordinator&) = default;
};

// The user notification announcing a change; only for changes other than `none`.
struct ConnectionChangeDescription {
  std::string title;  // "External Display Connected", "2 External Displays Disconnected" …
  std::string body;
  friend bool operator==(const ConnectionChangeDescription&,
                         const ConnectionChangeDescription&) = default;
};
ConnectionChangeDescription describeConnectionChange(const DisplayConnectionChange& change);

}  // namespace stowmere

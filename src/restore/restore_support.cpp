/*
 * Signals cancellation as a restoreCancelled StowmereError and recognises it by that case alone.
 * Keeps a per-apply cache from process identifier to bundle identifier.
 */
#include "restore/restore_support.h"

#include <limits>

namespace stowmere {

void checkCancellation(const RestoreCancellationToken& cancellation) {
  if (cancellation.isCancelled()) throw StowmereError::of(StowmereError::Case::restoreCancelled);
}

bool isCancellation(const Failure& failure) {
  const auto* error = dynamic_cast<const StowmereError*>(&failure);
  return error != nullptr && error->errorCase() == StowmereError::Case::restoreCancelled;
}

// The cache is consulted first; a process identifier outside the 32-bit range returns nothing
// without asking the system.
std::optional<std::string> BundleIdentifierLookup::of(const ManagedWindow& window) {
  if (const auto known = byProcess_.find(window.pid); known != byProcess_.end()) {
    return known->second;
  }
  // A process identifier that doesn't fit the system's type can't belong to any application.
  if (window.pid < std::numeric_limits<std::int32_t>::min() ||
      window.pid > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  auto answer = identifier_.bundleIdentifierForProcess(static_cast<std::int32_t>(window.pid));
  // Only a present answer is cached, so a process that got no answer is asked again on its next
  // lookup.
  if (answer) byProcess_.emplace(window.pid, *answer);
  return answer;
}

bool BundleIdentifierLookup::has(const ManagedWindow& window, const std::string& bundleIdentifier) {
  const auto identifier = of(window);
  return identifier && *identifier == bundleIdentifier;
}

}  // namespace stowmere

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

const std::optional<std::string>& BundleIdentifierLookup::of(const ManagedWindow& window) {
  auto found = byProcess_.find(window.pid);
  if (found == byProcess_.end()) {
    std::optional<std::string> answer;
    // A process identifier that doesn't fit the system's type can't belong to any application.
    if (window.pid >= std::numeric_limits<std::int32_t>::min() &&
        window.pid <= std::numeric_limits<std::int32_t>::max()) {
      answer = identifier_.bundleIdentifierForProcess(static_cast<std::int32_t>(window.pid));
    }
    found = byProcess_.emplace(window.pid, std::move(answer)).first;
  }
  return found->second;
}

bool BundleIdentifierLookup::has(const ManagedWindow& window, const std::string& bundleIdentifier) {
  const auto& identifier = of(window);
  return identifier && *identifier == bundleIdentifier;
}

}  // namespace stowmere

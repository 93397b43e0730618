#pragma once

// Small helpers every phase of an apply shares.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "model/errors.h"
#include "model/restore_cancellation.h"
#include "model/snapshot.h"
#include "windowsystem/application_identifying.h"

namespace stowmere {

// Fails with restoreCancelled when the token is cancelled.
void checkCancellation(const RestoreCancellationToken& cancellation);
// Whether a failure is the apply being stopped, which no phase may absorb.
bool isCancellation(const Failure& failure);

// Runs one window-system call made for one window or one reading that is simply made again.
// Cancellation goes on to the caller, since nothing may absorb it; any other failure comes back as
// the error's own text, for the window's result, or to be passed over until the next attempt.
template <typename Call>
std::optional<std::string> failureOf(Call&& call) {
  try {
    call();
    return std::nullopt;
  } catch (const Failure& failure) {
    if (isCancellation(failure)) throw;
    return failure.errorDescription();
  }
}

// The bundle identifier of each window's process, remembered for the length of one apply once it
// is known: matching compares every placement with every window, and the answer for a running
// process does not change. No answer is not remembered: it may be a passing failure of the
// system, and one such moment must not leave an application unknown for the rest of the apply.
class BundleIdentifierLookup {
 public:
  explicit BundleIdentifierLookup(ApplicationIdentifying& identifier) : identifier_(identifier) {}
  std::optional<std::string> of(const ManagedWindow& window);
  bool has(const ManagedWindow& window, const std::string& bundleIdentifier);

 private:
  ApplicationIdentifying& identifier_;
  std::map<std::int64_t, std::string> byProcess_;
};

}  // namespace stowmere

#pragma once

// Adds Desktops to a display (on macOS through Mission Control). The caller verifies the new
// Desktop by counting Spaces afterwards.

#include "model/restore_cancellation.h"
#include "model/snapshot.h"

namespace stowmere {

class SpaceCreating {
 public:
  virtual ~SpaceCreating() = default;
  // Asks for one more ordinary Desktop on `display` and returns once asked. Fails with
  // restoreCancelled, accessibilityPermissionMissing, missionControlControlNotFound or
  // missionControlActionFailed.
  virtual void createDesktop(const ManagedDisplay& display,
                             const RestoreCancellationToken& cancellation) = 0;
};

}  // namespace stowmere

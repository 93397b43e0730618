#pragma once

// The first phase of an apply: every connected display gets as many ordinary Desktops as the
// layout needs. Missing ones are requested one at a time and each is confirmed by counting the
// display's Desktops again; the display that had the menu bar gets it back on every way out.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/restore_cancellation.h"
#include "model/restore_report.h"
#include "platform/accessibility_trust.h"
#include "platform/clock.h"
#include "restore/restore_types.h"
#include "windowsystem/space_creating.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {

// The ordinary Desktops of the display with that index in a reading of the Spaces.
std::int64_t normalSpaceCount(const std::vector<ManagedSpace>& spaces, std::int64_t displayIndex);

// The Desktops preparation would create: each connected display (in UUID order) that has fewer
// ordinary Desktops than `counts` needs there.
std::vector<RestorePlan::DesktopCreation> missingDesktops(
    const std::map<std::string, std::int64_t>& counts, const WindowSystemSnapshot& snapshot);

class DesktopPreparation {
 public:
  DesktopPreparation(WindowSystemControlling& windowSystem, SpaceCreating& spaceCreator,
                     AccessibilityTrustChecking& accessibility, Clock& clock,
                     const RestoreSettings& settings)
      : windowSystem_(windowSystem),
        spaceCreator_(spaceCreator),
        accessibility_(accessibility),
        clock_(clock),
        settings_(settings) {}

  // `counts`: Desktops needed per display UUID. Returns the number of Desktops created and adds
  // one info event per creation. Fails with restoreCancelled, accessibilityPermissionMissing,
  // the Desktop creator's errors, spaceCreationTimedOut or a reading error.
  std::int64_t prepareDesktops(const std::map<std::string, std::int64_t>& counts,
                               const std::vector<ManagedDisplay>& displays,
                               const RestoreCancellationToken& cancellation,
                               std::vector<RestoreEvent>& events);

  // The display's ordinary Desktops, counted in a fresh reading.
  std::int64_t normalSpaceCount(std::int64_t displayIndex);
  // Creating a Desktop needs the accessibility permission: fails with
  // accessibilityPermissionMissing without it.
  void requireCreationAccess();

 private:
  std::int64_t prepareDisplay(const ManagedDisplay& display, std::int64_t needed,
                              const RestoreCancellationToken& cancellation,
                              std::vector<RestoreEvent>& events);

  WindowSystemControlling& windowSystem_;
  SpaceCreating& spaceCreator_;
  AccessibilityTrustChecking& accessibility_;
  Clock& clock_;
  const RestoreSettings& settings_;
};

}  // namespace stowmere

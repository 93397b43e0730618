/*
 * Creates one Desktop by driving Mission Control through the collaborators. createDesktop checks
 * cancellation and accessibility trust, sends Escape and waits, then runs pressAndClose.
 * pressAndClose opens Mission Control, polls accessibility walks until the locator picks the
 * display's add button, presses it and waits. The caller then closes Mission Control with a final
 * Escape, which is also sent before any failure is rethrown.
 */
#include "restore/mission_control/mission_control_automation.h"

#include <string>

#include "model/errors.h"
#include "restore/mission_control/control_walk.h"

namespace stowmere {

void MissionControlAutomation::createDesktop(const ManagedDisplay& display,
                                             const RestoreCancellationToken& cancellation) {
  // Both checks come before any key press, so a cancelled or untrusted call posts no Escape at
  // all.
  if (cancellation.isCancelled()) throw StowmereError::of(StowmereError::Case::restoreCancelled);
  if (!collaborators_.trust.isProcessTrusted()) {
    throw StowmereError::of(StowmereError::Case::accessibilityPermissionMissing);
  }
  // Mission Control may still be open from before; start from the desktop.
  pressEscape();
  // Gives a Mission Control that was already open time to close before it is opened again.
  collaborators_.clock.sleep(settleAfterEscape);
  try {
    pressAndClose(display, cancellation);
  } catch (...) {
    // A failure must not leave Mission Control covering the screen.
    pressEscape();
    // The original exception, whatever its type, propagates unchanged after the Escape.
    throw;
  }
  pressEscape();
}

void MissionControlAutomation::pressAndClose(const ManagedDisplay& display,
                                             const RestoreCancellationToken& cancellation) {
  openMissionControl();
  // Blocks for up to searchTimeout, 4 seconds.
  const auto control = locateAddDesktopControl(display, cancellation, searchTimeout);
  // Checked again because the search also returns nothing when cancelled; this reports a cancel
  // instead of a missing button.
  if (cancellation.isCancelled()) throw StowmereError::of(StowmereError::Case::restoreCancelled);
  if (!control) {
    throw StowmereError::missionControlControlNotFound("Add Desktop button for display " +
                                                       std::to_string(display.index));
  }
  // Any non-zero result is a failure, and its code goes into the error message.
  if (const auto result = collaborators_.accessibility.performAction(*control, "AXPress");
      result != 0) {
    throw StowmereError::missionControlActionFailed("AXPress add desktop (" +
                                                    std::to_string(result) + ")");
  }
  // Mission Control shows the new Desktop before it may be closed.
  collaborators_.clock.sleep(settleAfterPress);
}

std::optional<AccessibilityElement> MissionControlAutomation::locateAddDesktopControl(
    const ManagedDisplay& display, const RestoreCancellationToken& cancellation, Duration timeout) {
  Clock& clock = collaborators_.clock;
  // Each pass takes a fresh walk and a fresh display count, so a display change during the search
  // is seen on the next pass.
  const auto deadline = clock.now() + timeout;
  while (clock.now() < deadline && !cancellation.isCancelled()) {
    if (auto walk = collectControlSnapshots(collaborators_.accessibility)) {
      const auto displayCount = collaborators_.displays.onlineDisplayCount();
      const auto chosen =
          chooseAddDesktopControl(walk->snapshots, display.id, displayCount, display.frame);
      if (chosen) {
        // The chosen snapshot came from this walk, so its nodeID is looked up in the same walk's
        // map.
        const auto element = walk->elements.find(chosen->nodeID);
        if (element != walk->elements.end()) return element->second;
      }
    }
    // The loop also sleeps after a walk that returned nothing, such as one over the element limit,
    // before trying again.
    clock.sleep(searchPollInterval);
  }
  return std::nullopt;
}

void MissionControlAutomation::openMissionControl() {
  // When the launcher application is found it is opened asynchronously and its completion result
  // ignored; otherwise the fallback is Control with the Up Arrow key.
  if (const auto url = collaborators_.workspace.applicationURL(missionControlBundleIdentifier)) {
    // Opening answers later; the search that follows is what waits for Mission Control.
    collaborators_.workspace.openApplication(*url, {.activates = true, .addsToRecentItems = false},
                                             [](bool) {});
    return;
  }
  collaborators_.keys.postKeyPress({upArrowKey, controlFlag, kSynthesizedKeyEventMarker});
}

void MissionControlAutomation::pressEscape() {
  // Escape is posted with no modifier flags.
  collaborators_.keys.postKeyPress({escapeKey, 0, kSynthesizedKeyEventMarker});
}

}  // namespace stowmere

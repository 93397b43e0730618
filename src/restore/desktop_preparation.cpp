/*
 * Counts each display's ordinary Desktops, and where a display has fewer than the layout needs,
 * asks the creator for one more at a time and polls the count until it grows. prepareDesktops
 * walks the needed counts per UUID and hands each connected display to prepareDisplay.
 * missingDesktops finds the same displays from a snapshot without creating anything. The focused
 * display is remembered first and refocused on a normal return and on any exception.
 */
#include "restore/desktop_preparation.h"

#include <algorithm>
#include <optional>

#include "model/localization.h"
#include "restore/restore_support.h"

namespace stowmere {

std::int64_t normalSpaceCount(const std::vector<ManagedSpace>& spaces, std::int64_t displayIndex) {
  return std::count_if(spaces.begin(), spaces.end(), [&](const ManagedSpace& space) {
    // Native fullscreen Spaces are not counted as ordinary Desktops.
    return space.display == displayIndex && !space.isNativeFullscreen;
  });
}

std::vector<RestorePlan::DesktopCreation> missingDesktops(
    const std::map<std::string, std::int64_t>& counts, const WindowSystemSnapshot& snapshot) {
  std::vector<RestorePlan::DesktopCreation> missing;
  for (const auto& [uuid, needed] : counts) {
    const auto display = std::find_if(snapshot.displays.begin(), snapshot.displays.end(),
                                      [&](const ManagedDisplay& d) { return d.uuid == uuid; });
    // A UUID with no display in the snapshot is skipped, as in preparation.
    if (display == snapshot.displays.end()) continue;
    const auto existing = normalSpaceCount(snapshot.spaces, display->index);
    if (existing < needed) missing.push_back({*display, existing, needed});
  }
  return missing;
}

// Reads displays and then Spaces on every call, so each count reflects the current state.
std::int64_t DesktopPreparation::normalSpaceCount(std::int64_t displayIndex) {
  const auto displays = windowSystem_.readDisplays();
  return stowmere::normalSpaceCount(windowSystem_.readSpaces(displays), displayIndex);
}

void DesktopPreparation::requireCreationAccess() {
  if (!accessibility_.isProcessTrusted()) {
    throw StowmereError::of(StowmereError::Case::accessibilityPermissionMissing);
  }
}

std::int64_t DesktopPreparation::prepareDesktops(const std::map<std::string, std::int64_t>& counts,
                                                 const std::vector<ManagedDisplay>& displays,
                                                 const RestoreCancellationToken& cancellation,
                                                 std::vector<RestoreEvent>& events) {
  // When no display has focus, nothing is refocused afterwards.
  std::optional<std::int64_t> focusedBefore;
  if (const auto focused = std::find_if(displays.begin(), displays.end(),
                                        [](const ManagedDisplay& d) { return d.hasFocus; });
      focused != displays.end()) {
    focusedBefore = focused->index;
  }
  // Asking for Desktops moves the pointer and the menu bar; they go back whatever happens.
  const auto returnFocus = [&] {
    if (!focusedBefore) return;
    try {
      windowSystem_.focusDisplay(*focusedBefore);
    } catch (const Failure&) {
      // Only a convenience for the user; the apply's outcome doesn't depend on it.
    }
  };

  std::int64_t created = 0;
  try {
    // A map iterates its UUIDs in ascending string order, independent of the displays' places.
    for (const auto& [uuid, needed] : counts) {
      checkCancellation(cancellation);
      const auto display = std::find_if(displays.begin(), displays.end(),
                                        [&](const ManagedDisplay& d) { return d.uuid == uuid; });
      if (display == displays.end()) continue;  // not connected: planning reports its placements
      created += prepareDisplay(*display, needed, cancellation, events);
    }
  } catch (...) {
    returnFocus();
    throw;
  }
  returnFocus();
  return created;
}

std::int64_t DesktopPreparation::prepareDisplay(const ManagedDisplay& display, std::int64_t needed,
                                                const RestoreCancellationToken& cancellation,
                                                std::vector<RestoreEvent>& events) {
  auto current = normalSpaceCount(display.index);
  if (current >= needed) return 0;
  // Only a display that lacks Desktops needs the permission, so a complete one succeeds without
  // it.
  requireCreationAccess();
  windowSystem_.focusDisplay(display.index);

  std::int64_t created = 0;
  while (true) {
    checkCancellation(cancellation);
    spaceCreator_.createDesktop(display, cancellation);
    // Each request gets its own deadline, so a display missing several Desktops can spend several
    // timeouts in total.
    const auto deadline = clock_.now() + durationFromSeconds(settings_.spaceCreationTimeout);
    std::int64_t count = current;
    while (true) {
      checkCancellation(cancellation);
      failureOf([&] { count = normalSpaceCount(display.index); });  // a failed one is read again
      // Any growth confirms the request, even growth by more than one Desktop.
      if (count > current) break;
      clock_.sleep(durationFromSeconds(settings_.spaceCreationPollInterval));
      // The deadline is checked after sleeping, so the count is always read at least once before a
      // timeout.
      if (clock_.now() >= deadline) {
        // A cancellation that arrived during the wait is raised instead of the timeout.
        checkCancellation(cancellation);
        throw StowmereError::spaceCreationTimedOut(display.index);
      }
    }
    ++created;
    events.push_back(RestoreEvent::make(
        RestoreEvent::Kind::info,
        localized("Desktop {} was created on Display {}.", count, display.index)));
    // With 1 Desktop and 3 needed, the first request brings the count to 2 and current becomes 2,
    // the second brings it to 3, and 2 is returned. A count that jumps past needed also stops the
    // loop.
    if (count >= needed) return created;
    current = count;
  }
}

}  // namespace stowmere

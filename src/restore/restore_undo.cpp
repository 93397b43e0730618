// Undo of the last apply: the snapshot taken before it, and putting the windows back.

#include <algorithm>
#include <set>

#include "model/localization.h"
#include "restore/restore_engine.h"
#include "restore/restore_planning.h"
#include "restore/restore_support.h"
#include "restore/window_verification.h"

namespace stowmere {
namespace {

// Linear search by UUID that returns a pointer into `displays`, so the pointer is usable only
// while that vector is alive and unchanged. It returns nullptr when no display matches, and the
// first match when two displays share a UUID.
const ManagedDisplay* displayWithUUID(const std::vector<ManagedDisplay>& displays,
                                      const std::string& uuid) {
  const auto found = std::find_if(displays.begin(), displays.end(),
                                  [&](const ManagedDisplay& d) { return d.uuid == uuid; });
  return found == displays.end() ? nullptr : &*found;
}

// The ordinary Desktop with this id on the display with this index.
const ManagedSpace* desktopWithID(const std::vector<ManagedSpace>& spaces, std::int64_t id,
                                  std::int64_t displayIndex) {
  const auto found = std::find_if(spaces.begin(), spaces.end(), [&](const ManagedSpace& s) {
    // A full-screen space never matches, even when its id and display are right. So an entry whose
    // Desktop is now full screen makes undo throw as if the Desktop had changed.
    return s.id == id && s.display == displayIndex && !s.isNativeFullscreen;
  });
  return found == spaces.end() ? nullptr : &*found;
}

// The window undo may put back: a standard window that is not on every Desktop nor full screen.
bool isUndoableWindow(const ManagedWindow& window) {
  return isStandardWindow(window) && !window.isNativeFullscreen;
}

}  // namespace

// The case is stored, but the English text and the localized description are the same message
// whatever the case is.
RestoreUndoError::RestoreUndoError(Case errorCase) : case_(errorCase) {
  setEnglishText(
      "The displays or Desktops have changed. Your windows were left as they are. Apply a saved "
      "layout instead.");
}

std::string RestoreUndoError::errorDescription() const {
  return localized(
      "The displays or Desktops have changed. Your windows were left as they are. Apply a saved "
      "layout instead.");
}

// With no profile, every window is read and any undoable one may be kept. With a profile, only
// placements on displays connected now count. Windows are read filtered by bundle identifier only
// when every counted placement has one. For example, placements with bundles A and B plus one with
// only an app name give no filter, so all windows are read and the name-only placement can still
// match.
RestoreUndoSnapshot RestoreEngine::captureUndoSnapshot(
    const std::optional<StowmereProfile>& profile) {
  auto& windowSystem = services_.windowSystem;
  const auto snapshot = takeSnapshot(windowSystem);
  std::set<std::string> connected;
  for (const auto& display : snapshot.displays) connected.insert(display.uuid);

  BundleIdentifierLookup bundles(services_.applicationIdentifier);
  std::vector<ManagedWindow> windows;
  std::vector<const WindowPlacement*> relevant;
  if (!profile) {
    windows = windowSystem.readWindows(std::nullopt);
  } else {
    std::set<std::string> identifiers;
    bool everyPlacementHasBundle = true;
    for (const auto& placement : profile->placements) {
      if (!connected.contains(placement.displayUUID)) continue;
      relevant.push_back(&placement);
      if (placement.bundleIdentifier) {
        identifiers.insert(*placement.bundleIdentifier);
      } else {
        everyPlacementHasBundle = false;
      }
    }
    // No counted placement means no window is read: the snapshot keeps the displays and has no
    // entries.
    if (relevant.empty()) return {snapshot.displays, {}};
    std::optional<std::set<std::string>> filter;
    if (everyPlacementHasBundle && !identifiers.empty()) filter = identifiers;
    windows = windowSystem.readWindows(filter);
  }
  // A window is kept when any counted placement matches it: by bundle identifier through the
  // lookup, or by app name when the placement has no bundle.
  const auto isRelevant = [&](const ManagedWindow& window) {
    if (!profile) return true;
    return std::any_of(relevant.begin(), relevant.end(), [&](const WindowPlacement* placement) {
      return placement->bundleIdentifier ? bundles.has(window, *placement->bundleIdentifier)
                                         : window.app == placement->app;
    });
  };

  RestoreUndoSnapshot result{snapshot.displays, {}};
  // Windows of this process itself are skipped as well as unnamed ones.
  for (const auto& window : windows) {
    // A window that names no process at all (0) can't be told from a stranger that took its
    // number; a window system that gives a stand-in for an unnamed process (negative, unique to
    // the client) makes such windows as safe to put back as any other.
    if (!isUndoableWindow(window) || window.pid == 0 || window.pid == ownProcessIdentifier_)
      continue;
    const auto display =
        std::find_if(snapshot.displays.begin(), snapshot.displays.end(),
                     [&](const ManagedDisplay& d) { return d.index == window.display; });
    // Only a display with positive width and height keeps entries; undo later normalizes the saved
    // frame against that display's frame.
    if (display == snapshot.displays.end() || !(display->frame.w > 0 && display->frame.h > 0))
      continue;
    // `window.space` is an ordinal on its display. The entry stores the matching Desktop's id, and
    // undo looks the Desktop up again by that id.
    const auto space =
        std::find_if(snapshot.spaces.begin(), snapshot.spaces.end(), [&](const ManagedSpace& s) {
          return s.index == window.space && s.display == window.display && !s.isNativeFullscreen;
        });
    if (space == snapshot.spaces.end()) continue;
    if (!isRelevant(window)) continue;
    result.entries.push_back({window, display->uuid, space->id});
  }
  return result;
}

// Every check runs before any window moves. The connected display UUIDs must equal the saved ones,
// each display's frame must be unchanged, and every entry's Desktop must still exist on its
// display. Any mismatch throws RestoreUndoError with nothing touched.
RestoreReport RestoreEngine::undo(const std::vector<ManagedDisplay>& displays,
                                  const std::vector<RestoreUndoSnapshot::Entry>& entries,
                                  const RestoreCancellationToken& cancellation) {
  checkCancellation(cancellation);
  auto& windowSystem = services_.windowSystem;
  const auto snapshot = takeSnapshot(windowSystem);

  // Nothing moves unless the displays and Desktops are the ones the snapshot knew.
  std::set<std::string> savedUUIDs, currentUUIDs;
  for (const auto& display : displays) savedUUIDs.insert(display.uuid);
  for (const auto& display : snapshot.displays) currentUUIDs.insert(display.uuid);
  // Example: saved {A, B} and now {A, B, C} differ, so undo throws even though both saved displays
  // are still there.
  if (savedUUIDs != currentUUIDs) throw RestoreUndoError();
  for (const auto& saved : displays) {
    const auto* current = displayWithUUID(snapshot.displays, saved.uuid);
    if (current == nullptr || !(current->frame == saved.frame)) throw RestoreUndoError();
  }
  for (const auto& entry : entries) {
    const auto* display = displayWithUUID(snapshot.displays, entry.displayUUID);
    if (display == nullptr ||
        desktopWithID(snapshot.spaces, entry.spaceID, display->index) == nullptr) {
      throw RestoreUndoError();
    }
  }

  std::vector<PendingWindowRestore> pending;
  std::int64_t skipped = 0;
  for (const auto& entry : entries) {
    checkCancellation(cancellation);
    ManagedWindow window;
    try {
      // A window that can no longer be read, for example because it was closed, is counted as
      // skipped.
      window = windowSystem.readWindow(entry.window.id);
    } catch (const Failure&) {
      ++skipped;
      continue;
    }
    // A window with the same number in another process (a relaunched application) is not ours.
    if (window.pid != entry.window.pid || window.app != entry.window.app ||
        !isUndoableWindow(window)) {
      ++skipped;
      continue;
    }
    const auto* display = displayWithUUID(snapshot.displays, entry.displayUUID);
    const auto* space =
        display ? desktopWithID(snapshot.spaces, entry.spaceID, display->index) : nullptr;
    if (display == nullptr || space == nullptr) {
      ++skipped;
      continue;
    }
    // A move that fails is made again by the placement loop.
    failureOf([&] { windowSystem.moveWindowToSpace(window.id, space->id); });
    PendingWindowRestore back;
    back.windowID = window.id;
    back.appName = window.app;
    back.displayIndex = display->index;
    back.spaceOrdinal = space->index;
    back.targetSpace = *space;
    // The saved frame is normalized against the current display frame, which the checks above
    // proved equal to the saved one. Placement turns it back into points with targetFrame.
    back.normalizedFrame = normalizedFrame(entry.window.frame, display->frame);
    back.display = *display;
    back.windowTitle = window.title;
    // States are only carried when the window system keeps them; giveBackWindowStates applies them
    // after placement.
    if (windowSystem.keepsWindowStates()) {
      back.states = WindowStates{entry.window.isMaximizedVertically,
                                 entry.window.isMaximizedHorizontally, entry.window.isMinimized};
    }
    pending.push_back(std::move(back));
  }

  WindowVerifier verifier(windowSystem, services_.clock, settings_);
  auto results = verifier.placeWindows(pending, cancellation, settings_.windowPlacementTimeout);
  // Giving back states can add a size warning to a verified result, so the counting must come
  // after it.
  giveBackWindowStates(windowSystem, pending, results);
  RestoreReport report;
  report.skipped = skipped;
  for (const auto& window : pending) {
    const auto found = results.find(window.windowID);
    const auto* verified =
        found == results.end()
            ? nullptr
            : std::get_if<WindowVerificationResult::Verified>(&found->second.value);
    // A window counts as restored only with a Verified result and no warning. A warning, a Failed
    // or UnexpectedSpace result, or no result at all counts as failed. Example: three pending
    // windows, one clean, one with a warning, one on another space: restored 1, failed 2. Skipped
    // windows are counted apart.
    if (verified != nullptr && !verified->frameWarning) {
      ++report.restored;
    } else {
      ++report.failed;
    }
  }
  return report;
}

}  // namespace stowmere

/*
 * Captures the current window layout as a profile and returns it without saving it. capture
 * validates the name, reads a snapshot and the windows, and records the ordinary windows it leaves
 * out. It then resolves bundle identifiers and Finder folders and turns each remaining window into
 * a WindowPlacement tied to a display UUID, a per-application ordinal and a Desktop ordinal. Last,
 * it describes every display of the snapshot.
 */
#include "capture/profile_capture_service.h"

#include <algorithm>
#include <map>
#include <optional>

#include "capture/finder_window_documents.h"
#include "model/errors.h"
#include "model/profile_name.h"
#include "windowsystem/application_launching.h"

namespace stowmere {
namespace {

// An ordinary, movable, top-level window of an application other than Stowmere.
bool isOrdinaryWindow(const ManagedWindow& window) {
  return window.app != ProfileCaptureService::kApplicationName && window.role == "AXWindow" &&
         window.subrole == "AXStandardWindow" && window.rootWindow && window.canMove &&
         window.hasAXReference;
}

// Only ordinary windows that belong to one Desktop make up a layout. Minimized windows and
// windows of hidden applications are kept.
bool belongsInLayout(const ManagedWindow& window) {
  // An ordinary window fails this test only by being full screen or on all Desktops, and capture
  // reports exactly those windows as left out.
  return isOrdinaryWindow(window) && !window.isNativeFullscreen && !window.isSticky;
}

// The capture's name rule: letters, digits, space, underscore, hyphen after trimming. The store
// adds its length limit when the layout is saved. Characters are checked in composed form: "Café"
// typed as e + combining accent is the same name as the precomposed one, not a name with a stray
// mark in it.
std::string checkedName(std::string_view name) {
  std::string trimmed = trimmedComposed(name);
  if (!hasOnlyNameCharacters(trimmed))
    throw StowmereError::of(StowmereError::Case::profileNameInvalid);
  return trimmed;
}

}  // namespace

ProfileCaptureService::ProfileCaptureService(
    WindowSystemControlling& windowSystem, ApplicationIdentifying& applicationIdentifier,
    FinderWindowDocumentProviding& finderWindowDocumentProvider, ScreenReading& screens,
    const Clock& clock, std::string stowmereBundleIdentifier)
    : windowSystem_(windowSystem),
      applicationIdentifier_(applicationIdentifier),
      finderWindowDocumentProvider_(finderWindowDocumentProvider),
      screens_(screens),
      clock_(clock),
      stowmereBundleIdentifier_(std::move(stowmereBundleIdentifier)) {}

CapturedLayout ProfileCaptureService::capture(std::string_view name) {
  // The name is checked before anything is read, so an invalid name fails without touching the
  // window system.
  const std::string profileName = checkedName(name);

  const WindowSystemSnapshot snapshot = takeSnapshot(windowSystem_);
  std::vector<ManagedWindow> windows = windowSystem_.readWindows();
  CapturedLayout captured;
  for (const auto& window : windows) {
    // Records ordinary windows excluded from the layout; a window that is both sticky and full
    // screen is reported as onAllDesktops. This must run before the erase below removes them.
    if (!isOrdinaryWindow(window) || belongsInLayout(window)) continue;
    captured.leftOut.push_back({window.app, window.title,
                                window.isSticky ? LeftOutWindow::Reason::onAllDesktops
                                                : LeftOutWindow::Reason::fullScreen});
  }
  std::erase_if(windows, [](const ManagedWindow& window) { return !belongsInLayout(window); });

  std::map<std::int64_t, std::string> bundleIdentifiers;
  std::vector<ManagedWindow> finderWindows;
  for (const auto& window : windows) {
    auto identifier =
        applicationIdentifier_.bundleIdentifierForProcess(static_cast<std::int32_t>(window.pid));
    // A window whose process has no bundle identifier stays in the layout and is keyed by its
    // application name instead.
    if (!identifier) continue;
    if (*identifier == finderBundleIdentifier) finderWindows.push_back(window);
    bundleIdentifiers[window.id] = std::move(*identifier);
  }
  // Every Finder window's folder is settled before anything is placed: one that can't be read
  // fails the capture, even if its window would be left out below.
  const auto finderFolders = finderFolderMap(finderWindows, finderWindowDocumentProvider_);

  std::map<std::int64_t, const ManagedDisplay*> displaysByIndex;
  for (const auto& display : snapshot.displays) displaysByIndex[display.index] = &display;
  std::map<std::int64_t, const ManagedSpace*> spacesByIndex;
  std::map<std::int64_t, std::vector<std::int64_t>> desktopsByDisplay;  // ordinary, by index
  for (const auto& space : snapshot.spaces) {
    spacesByIndex[space.index] = &space;
    // Full-screen spaces are not Desktops and get no ordinal.
    if (!space.isNativeFullscreen) desktopsByDisplay[space.display].push_back(space.index);
  }
  for (auto& [display, desktops] : desktopsByDisplay) std::sort(desktops.begin(), desktops.end());
  std::map<std::string, std::string> displayNames;
  for (const auto& screen : screens_.screens()) {
    std::string screenName = trimmedComposed(screen.localizedName);
    // Only screens with a non-empty UUID and a non-empty trimmed name get an entry; the other
    // displays keep their default localizedName below.
    if (screen.uuid && !screen.uuid->empty() && !screenName.empty()) {
      displayNames[*screen.uuid] = std::move(screenName);
    }
  }

  StowmereProfile& profile = captured.profile;
  profile.version = StowmereProfile::currentVersion;
  profile.name = profileName;
  std::map<std::string, std::int64_t> windowsPerApplication;
  for (const auto& window : windows) {
    // A window is dropped when its display is missing or has no area, or when its space is
    // unknown, full screen or not among the display's Desktops.
    const auto displayIt = displaysByIndex.find(window.display);
    if (displayIt == displaysByIndex.end()) continue;
    const ManagedDisplay& display = *displayIt->second;
    if (!(display.frame.w > 0) || !(display.frame.h > 0)) continue;
    const auto spaceIt = spacesByIndex.find(window.space);
    if (spaceIt == spacesByIndex.end() || spaceIt->second->isNativeFullscreen) continue;
    const auto& desktops = desktopsByDisplay[window.display];
    const auto position = std::find(desktops.begin(), desktops.end(), window.space);
    if (position == desktops.end()) continue;

    WindowPlacement placement;
    std::string applicationKey = window.app;
    if (const auto identifier = bundleIdentifiers.find(window.id);
        identifier != bundleIdentifiers.end()) {
      // Stowmere's own windows are excluded by bundle identifier here as well as by name in
      // isOrdinaryWindow.
      if (identifier->second == stowmereBundleIdentifier_) continue;
      placement.bundleIdentifier = identifier->second;
      applicationKey = identifier->second;
    }
    // Ordinals count only the windows that reach this point, in readWindows order. The third
    // placed window of one application gets 3, and skipped windows take no number.
    placement.appOrdinal = ++windowsPerApplication[applicationKey];
    // The Desktop ordinal is the 1-based position among the display's sorted Desktop indices: with
    // Desktops {3, 5, 8}, a window on 5 gets 2.
    placement.spaceOrdinal = 1 + (position - desktops.begin());
    if (placement.bundleIdentifier == finderBundleIdentifier) {
      // A Finder window's own file URL wins, and the folder from finderFolderMap comes next. If
      // neither exists, no documentURL is set.
      if (auto own = ownFolderURL(window)) {
        placement.documentURL = std::move(own);
      } else if (const auto folder = finderFolders.find(window.id); folder != finderFolders.end()) {
        placement.documentURL = folder->second;
      }
    }
    placement.normalizedFrame = normalizedFrame(window.frame, display.frame);
    // States are stored only for window systems that keep them; otherwise the placement's default
    // is kept.
    if (windowSystem_.keepsWindowStates()) {
      placement.states = WindowStates{window.isMaximizedVertically, window.isMaximizedHorizontally,
                                      window.isMinimized};
    }
    placement.app = window.app;
    placement.title = window.title;
    placement.capturedWindowID = window.id;
    placement.displayUUID = display.uuid;
    profile.placements.push_back(std::move(placement));
  }

  for (const auto& display : snapshot.displays) {
    DisplayLayout layout;
    layout.uuid = display.uuid;
    const auto desktops = desktopsByDisplay.find(display.index);
    // A display without ordinary Desktops records a count of 0.
    layout.normalSpaceCount = desktops == desktopsByDisplay.end()
                                  ? 0
                                  : static_cast<std::int64_t>(desktops->second.size());
    if (const auto displayName = displayNames.find(display.uuid);
        displayName != displayNames.end()) {
      layout.localizedName = displayName->second;
    }
    // Width over height: a 1920 × 1080 frame gives about 1.778, and a zero height leaves the
    // default aspectRatio.
    if (display.frame.h > 0) layout.aspectRatio = display.frame.w / display.frame.h;
    profile.displayLayouts.push_back(std::move(layout));
  }
  // The wall-clock time is rounded down to Timestamp's precision.
  profile.capturedAt = std::chrono::floor<Timestamp::duration>(clock_.wallTime());
  // Automatic restore starts off for every new capture.
  profile.autoRestoreEnabled = false;
  return captured;
}

}  // namespace stowmere

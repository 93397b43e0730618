#pragma once

// The window system on macOS: displays from Core Graphics, Spaces from the window server's
// private functions, windows from the accessibility interface checked against the window server's
// lists. Portable over its ports, so every rule here is tested with fakes.
//
// Applications list only the windows of the Spaces on screen; a window on another Desktop is
// reached through an element cached earlier or, once per window and process, by asking the
// accessibility interface for the elements of that process one identifier at a time (a scan of
// up to 32,767 tries). The cache of elements by window number is the client's only state.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "windowsystem/macos/window_server_binding.h"
#include "windowsystem/macos/zara_zuza_ports.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {

struct ZaraZuzaServices {
  WindowServerAccessing& windowServer;
  DisplayListReading& displays;
  WindowListReading& windowList;
  RunningApplicationReading& applications;
  AccessibilityElementAccessing& accessibility;
  AccessibilityWindowAccessing& windows;
};

class ZaraZuzaClient final : public WindowSystemControlling {
 public:
  explicit ZaraZuzaClient(ZaraZuzaServices services);

  std::vector<DisplayDescriptor> readDisplays() override;
  std::vector<ManagedSpace> readSpaces(const std::vector<DisplayDescriptor>& displays) override;
  std::vector<ManagedDisplay> makeManagedDisplays(const std::vector<DisplayDescriptor>& displays,
                                                  const std::vector<ManagedSpace>& spaces) override;
  std::vector<ManagedWindow> readWindows(
      const std::optional<std::set<std::string>>& bundleIdentifiers) override;
  ManagedWindow readWindow(std::int64_t windowNumber) override;
  WindowFrame readWindowFrame(std::int64_t windowNumber) override;
  bool isWindowOnSpace(std::int64_t windowNumber, std::int64_t spaceId) override;
  void moveWindowToSpace(std::int64_t windowNumber, std::int64_t spaceId) override;
  void setWindowFrame(std::int64_t windowNumber, std::int64_t x, std::int64_t y, std::int64_t width,
                      std::int64_t height) override;
  void focusDisplay(std::int64_t displayIndex) override;

  // The window's element: the cached one while it still names that window, otherwise the first
  // element with that number among the running applications' windows, otherwise (once) one found
  // through its owner's remote tokens; cached when found. Nothing when none is.
  std::optional<AccessibilityElement> accessibilityElement(WindowNumber number);

 private:
  struct CachedAccessibilityWindow {
    std::int32_t processID = 0;
    AccessibilityElement element;
  };
  // A reading of displays and Spaces with the lookups that building window records needs.
  struct Reading {
    WindowSystemSnapshot snapshot;
    std::map<std::int64_t, ManagedSpace> spacesByID;
    std::map<std::int64_t, ManagedSpace> visibleByDisplay;
  };

  Reading takeReading();
  std::optional<AccessibilityElement> recoveredElement(WindowNumber number);
  std::optional<ManagedWindow> windowRecord(const AccessibilityElement& element,
                                            const RunningApplication& application,
                                            const Reading& reading);
  std::optional<WindowFrame> frameOf(const AccessibilityElement& element);
  std::optional<std::string> finderDocumentURL(const AccessibilityElement& element);
  // The windows the application lists itself (its "AXWindows").
  std::vector<AccessibilityElement> listedWindows(std::int32_t processIdentifier);
  // Caches the elements whose window number can be read; returns those numbers.
  std::set<WindowNumber> cache(std::int32_t processIdentifier,
                               const std::vector<AccessibilityElement>& elements);
  // The cached elements of the process among these numbers, by number.
  std::vector<std::pair<WindowNumber, AccessibilityElement>> cachedElements(
      std::int32_t processIdentifier, const std::set<WindowNumber>& numbers);
  // The numbers of `missing` not tried through remote tokens before, now marked as tried.
  std::set<WindowNumber> claimRecovery(std::int32_t processIdentifier,
                                       const std::set<WindowNumber>& missing);

  ZaraZuzaServices services_;
  std::mutex accessibilityCacheLock_;
  std::map<WindowNumber, CachedAccessibilityWindow> cachedAccessibilityWindows_;
  std::map<std::int32_t, std::set<WindowNumber>> attemptedRecoveryWindowIDsByProcess_;
};

// The window numbers the window server shows at the normal window layer, by owning process; nothing
// when the list can't be trusted (unreadable, an entry without a layer, a normal-layer entry
// without a positive number or owner).
std::optional<std::map<std::int64_t, std::set<WindowNumber>>> normalLayerWindowsByProcess(
    const std::optional<std::vector<WindowListEntry>>& list);

// How a window names its application: the localized name, else the bundle's file name without
// its extension, else "Unknown app".
std::string applicationName(const RunningApplication& application);

}  // namespace stowmere

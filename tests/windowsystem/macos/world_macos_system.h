#pragma once

// A Mac as the window-system client's ports see it, made from a described World: Core Graphics'
// displays, the window server's Spaces and window lists, the running applications and their
// windows' accessibility elements. Requests change the World as the Mac would.
//
// Like a real application, each application lists in its "AXWindows" only its windows on the
// Spaces shown (and those on every Space); the others are reached by remote token. Knobs make the
// system answer the odd ways a real one can; every remote-token scan and frame request is logged.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "windowsystem/macos/zara_zuza_client.h"
#include "windowsystem/world/world_access.h"

namespace stowmere::testing {

class WorldMacosSystem final : public WindowServerAccessing,
                               public DisplayListReading,
                               public WindowListReading,
                               public RunningApplicationReading,
                               public AccessibilityElementAccessing,
                               public AccessibilityWindowAccessing {
 public:
  static constexpr std::int32_t kFailureCode = -25200;  // the accessibility interface's "failure"

  WorldMacosSystem(World world, Clock& clock) : world_(std::move(world), clock) {}

  InMemoryWorld& world() { return world_; }
  ZaraZuzaServices services() { return {*this, *this, *this, *this, *this, *this}; }

  // ---- Knobs ----
  bool displayListFails = false;
  std::set<std::uint32_t> displaysWithoutUUID;
  // Replaces the window server's description of the displays' Spaces (nothing: unreadable).
  std::optional<std::optional<nlohmann::json>> managedSpacesAnswer;
  // Replaces the public window list (nothing: unreadable).
  std::optional<std::optional<std::vector<WindowListEntry>>> windowListAnswer;
  // Applications the workspace describes without these.
  std::set<std::int64_t> withoutLocalizedName;
  std::map<std::int64_t, std::string> bundlePaths;  // by pid
  bool menuBarSwitchFails = false;
  // Windows whose document the Finder gives only on the proxy element of their title bar.
  std::set<std::int64_t> documentOnProxy;
  // The application gives the window a new element; elements made before it now name `nowNames`
  // (nothing: no window at all).
  void rebuildElement(std::int64_t window, std::optional<std::int64_t> nowNames);

  // ---- Logs ----
  struct RemoteTokenScan {
    std::int32_t pid = 0;
    std::vector<WindowNumber> windows;
    friend bool operator==(const RemoteTokenScan&, const RemoteTokenScan&) = default;
  };
  std::vector<RemoteTokenScan> remoteTokenScans;
  std::vector<std::string> frameRequests;  // "position 101 10,20", "size 101 800×600"

  // ---- WindowServerAccessing ----
  WindowServerConnection mainConnection() override { return 1; }
  std::optional<nlohmann::json> managedDisplaySpaces(WindowServerConnection) override;
  std::optional<std::vector<SpaceIdentifier>> spacesOfWindow(WindowServerConnection,
                                                             WindowNumber window) override;
  std::optional<std::vector<WindowNumber>> copyWindowsForSpaces(
      WindowServerConnection, const std::vector<SpaceIdentifier>& spaces) override;
  std::int32_t spaceType(WindowServerConnection, SpaceIdentifier space) override;
  SpaceIdentifier currentSpaceOfDisplay(WindowServerConnection,
                                        const std::string& display) override;
  std::optional<std::string> activeMenuBarDisplay(WindowServerConnection) override;
  bool setActiveMenuBarDisplay(WindowServerConnection, const std::string& display) override;
  std::optional<WindowNumber> windowNumber(const AccessibilityElement& element) override;
  std::vector<AccessibilityElement> copyRemoteTokenElements(
      std::int32_t processIdentifier, const std::vector<WindowNumber>& windows) override;
  bool moveWindowToManagedSpace(WindowNumber window, SpaceIdentifier space) override;

  // ---- DisplayListReading ----
  std::optional<std::vector<std::uint32_t>> onlineDisplays() override;
  std::uint32_t mainDisplay() override;
  std::optional<std::string> displayUUID(std::uint32_t display) override;
  WindowFrame displayBounds(std::uint32_t display) override;
  void warpPointer(double x, double y) override;

  // ---- WindowListReading ----
  std::optional<std::vector<WindowListEntry>> allWindows() override;

  // ---- RunningApplicationReading ----
  std::vector<RunningApplication> runningApplications() override;
  std::optional<RunningApplication> runningApplication(std::int32_t processIdentifier) override;

  // ---- AccessibilityElementAccessing ----
  std::vector<AccessibilityElement> applicationElements(const std::string&) override { return {}; }
  std::optional<AccessibilityValue> attribute(const AccessibilityElement& element,
                                              const std::string& name) override;
  std::vector<std::string> actionNames(const AccessibilityElement&) override { return {}; }
  std::int32_t performAction(const AccessibilityElement&, const std::string&) override {
    return kFailureCode;
  }

  // ---- AccessibilityWindowAccessing ----
  AccessibilityElement applicationElement(std::int32_t processIdentifier) override;
  std::optional<std::int32_t> processIdentifier(const AccessibilityElement& element) override;
  std::optional<AccessibilityElement> elementAttribute(const AccessibilityElement& element,
                                                       const std::string& name) override;
  std::optional<bool> isAttributeSettable(const AccessibilityElement& element,
                                          const std::string& name) override;
  std::int32_t setPosition(const AccessibilityElement& element,
                           const AccessibilityPoint& position) override;
  std::int32_t setSize(const AccessibilityElement& element, const AccessibilitySize& size) override;

 private:
  struct Element;
  AccessibilityElement windowElement(std::int64_t number, bool proxy = false) const;
  // The window an element names now, as the accessibility interface reaches it.
  WorldWindow* target(World& world, const AccessibilityElement& element) const;
  std::vector<RunningApplication> applications(const World& world) const;

  InMemoryWorld world_;
  std::map<std::int64_t, int> generation_;  // by window number
  std::map<std::pair<std::int64_t, int>, std::optional<std::int64_t>> staleNames_;
};

}  // namespace stowmere::testing

#pragma once

// The window server's Spaces as the macOS window-system client reaches them: thin wrappers over
// the private functions of the symbol table. A wrapper whose function is absent returns its
// neutral value (0, −1, nothing, false or an empty list) without calling anything. Safe to call
// from any thread as long as the ports are.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility_elements.h"
#include "windowsystem/macos/operating_system_version.h"
#include "windowsystem/macos/window_server_function_calling.h"
#include "windowsystem/macos/window_server_symbols.h"

namespace stowmere {

// The Space type the window server gives full-screen Spaces.
inline constexpr std::int32_t kFullScreenSpaceType = 4;

class WindowServerAccessing {
 public:
  virtual ~WindowServerAccessing() = default;
  // The connection every other call passes; 0 when there is none.
  virtual WindowServerConnection mainConnection() = 0;
  virtual std::optional<nlohmann::json> managedDisplaySpaces(WindowServerConnection connection) = 0;
  virtual std::optional<std::vector<SpaceIdentifier>> spacesOfWindow(
      WindowServerConnection connection, WindowNumber window) = 0;
  // The windows on these Spaces; nothing for an empty list.
  virtual std::optional<std::vector<WindowNumber>> copyWindowsForSpaces(
      WindowServerConnection connection, const std::vector<SpaceIdentifier>& spaces) = 0;
  // −1 when unknown.
  virtual std::int32_t spaceType(WindowServerConnection connection, SpaceIdentifier space) = 0;
  // 0 when unknown.
  virtual SpaceIdentifier currentSpaceOfDisplay(WindowServerConnection connection,
                                                const std::string& display) = 0;
  virtual std::optional<std::string> activeMenuBarDisplay(WindowServerConnection connection) = 0;
  // Whether the window server accepted the display.
  virtual bool setActiveMenuBarDisplay(WindowServerConnection connection,
                                       const std::string& display) = 0;
  // The element's window number; nothing when it has none.
  virtual std::optional<WindowNumber> windowNumber(const AccessibilityElement& element) = 0;
  // Elements for windows of the process that it doesn't list itself, in the order found.
  virtual std::vector<AccessibilityElement> copyRemoteTokenElements(
      std::int32_t processIdentifier, const std::vector<WindowNumber>& windows) = 0;
  // Whether the move was handed to the window server; whether it happened is for the caller
  // to verify.
  virtual bool moveWindowToManagedSpace(WindowNumber window, SpaceIdentifier space) = 0;
};

// Whether this system version moves windows by tagging the Space with a compatibility
// identifier (12.7+, 13.6+, 14.5+ and every later major version) rather than with the older
// move function.
bool movesWithCompatibilityIdentifier(const OperatingSystemVersion& version);

class WindowServerBinding final : public WindowServerAccessing {
 public:
  // The compatibility identifier a Space carries while windows are moved onto it.
  static constexpr std::uint32_t kMoveCompatID = 0x79616265;
  // Marks a remote token as naming an element of another process.
  static constexpr std::uint32_t kRemoteTokenMarker = 0x636F636F;
  // How many element identifiers a remote-token scan tries at most.
  static constexpr std::uint64_t kRemoteTokenElementLimit = 32767;

  WindowServerBinding(const WindowServerSymbols& symbols, WindowServerFunctionCalling& functions,
                      AccessibilityElementAccessing& accessibility,
                      OperatingSystemVersionReading& system);

  WindowServerConnection mainConnection() override;
  std::optional<nlohmann::json> managedDisplaySpaces(WindowServerConnection connection) override;
  std::optional<std::vector<SpaceIdentifier>> spacesOfWindow(WindowServerConnection connection,
                                                             WindowNumber window) override;
  std::optional<std::vector<WindowNumber>> copyWindowsForSpaces(
      WindowServerConnection connection, const std::vector<SpaceIdentifier>& spaces) override;
  std::int32_t spaceType(WindowServerConnection connection, SpaceIdentifier space) override;
  SpaceIdentifier currentSpaceOfDisplay(WindowServerConnection connection,
                                        const std::string& display) override;
  std::optional<std::string> activeMenuBarDisplay(WindowServerConnection connection) override;
  bool setActiveMenuBarDisplay(WindowServerConnection connection,
                               const std::string& display) override;
  std::optional<WindowNumber> windowNumber(const AccessibilityElement& element) override;
  std::vector<AccessibilityElement> copyRemoteTokenElements(
      std::int32_t processIdentifier, const std::vector<WindowNumber>& windows) override;
  bool moveWindowToManagedSpace(WindowNumber window, SpaceIdentifier space) override;

  // The token for element `elementIdentifier` of process `processIdentifier`: the process
  // (32-bit little-endian), four zero bytes, the marker (32-bit little-endian), the element
  // identifier (64-bit little-endian).
  static RemoteToken remoteToken(std::int32_t processIdentifier, std::uint64_t elementIdentifier);

 private:
  bool moveWithCompatibilityIdentifier(WindowNumber window, SpaceIdentifier space);

  WindowServerSymbols symbols_;
  WindowServerFunctionCalling& functions_;
  AccessibilityElementAccessing& accessibility_;
  OperatingSystemVersionReading& system_;
};

}  // namespace stowmere

#pragma once

// Calls into the loaded private functions. Each call names the function by the address the
// symbol table found for it and passes and returns plain values; the implementation casts the
// address to the function's real type and converts Core Foundation values on the way (releasing
// what a "Copy" function hands over). Callers never pass an absent address.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility_elements.h"
#include "windowsystem/macos/dynamic_library_loading.h"

namespace stowmere {

using WindowServerConnection = std::int32_t;
using SpaceIdentifier = std::uint64_t;
using WindowNumber = std::uint32_t;
// The 20 bytes from which the accessibility interface makes an element of another process.
using RemoteToken = std::array<std::uint8_t, 20>;

class WindowServerFunctionCalling {
 public:
  virtual ~WindowServerFunctionCalling() = default;

  virtual WindowServerConnection mainConnectionID(SymbolAddress function) = 0;
  // The displays with their Spaces: arrays, dictionaries, strings, numbers and flags as a JSON
  // value; nothing when the call returned nothing.
  virtual std::optional<nlohmann::json> copyManagedDisplaySpaces(
      SymbolAddress function, WindowServerConnection connection) = 0;
  virtual std::optional<std::vector<SpaceIdentifier>> copySpacesForWindows(
      SymbolAddress function, WindowServerConnection connection, std::int32_t mask,
      const std::vector<WindowNumber>& windows) = 0;
  // `setTags` and `clearTags` are passed by address, as the function expects.
  virtual std::optional<std::vector<WindowNumber>> copyWindowsWithOptionsAndTags(
      SymbolAddress function, WindowServerConnection connection, std::int32_t owner,
      const std::vector<SpaceIdentifier>& spaces, std::int32_t options, std::uint64_t setTags,
      std::uint64_t clearTags) = 0;
  virtual std::int32_t spaceGetType(SymbolAddress function, WindowServerConnection connection,
                                    SpaceIdentifier space) = 0;
  virtual SpaceIdentifier managedDisplayGetCurrentSpace(SymbolAddress function,
                                                        WindowServerConnection connection,
                                                        const std::string& display) = 0;
  virtual std::optional<std::string> copyActiveMenuBarDisplayIdentifier(
      SymbolAddress function, WindowServerConnection connection) = 0;
  virtual std::int32_t setActiveMenuBarDisplayIdentifier(SymbolAddress function,
                                                         WindowServerConnection connection,
                                                         const std::string& display,
                                                         const std::string& sameDisplay) = 0;
  virtual void moveWindowsToManagedSpace(SymbolAddress function, WindowServerConnection connection,
                                         const std::vector<WindowNumber>& windows,
                                         SpaceIdentifier space) = 0;
  // Creates the bridged move-windows-to-Space operation (when the running system has that
  // operation class and it takes windows and a Space) and hands it to the bridged function.
  // False when the operation couldn't be created; nothing was handed over then.
  virtual bool performBridgedMoveWindowsToManagedSpace(SymbolAddress function,
                                                       const std::vector<WindowNumber>& windows,
                                                       SpaceIdentifier space) = 0;
  virtual std::int32_t spaceSetCompatID(SymbolAddress function, WindowServerConnection connection,
                                        SpaceIdentifier space, std::uint32_t compatID) = 0;
  // The window numbers are passed as an array of 32-bit numbers with its count.
  virtual std::int32_t setWindowListWorkspace(SymbolAddress function,
                                              WindowServerConnection connection,
                                              const std::vector<WindowNumber>& windows,
                                              std::uint32_t compatID) = 0;
  // The accessibility result code; `number` is written as the function writes it.
  virtual std::int32_t accessibilityElementGetWindow(SymbolAddress function,
                                                     const AccessibilityElement& element,
                                                     WindowNumber& number) = 0;
  virtual std::optional<AccessibilityElement> accessibilityElementCreateWithRemoteToken(
      SymbolAddress function, const RemoteToken& token) = 0;
};

}  // namespace stowmere

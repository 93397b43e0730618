/*
 * Declares the concrete macOS implementations of four ports the window-system client uses:
 * displays, the public window list, running applications and accessibility window operations. Each
 * class is final and only overrides its port's methods, so the client reaches them through the
 * port interfaces and can be given other implementations.
 */
#pragma once

// The Apple side of the window-system client's ports: Core Graphics' displays and pointer, the
// public window list, NSRunningApplication, and the accessibility interface's window operations.
// Apple only.

#include "windowsystem/macos/zara_zuza_ports.h"

namespace stowmere {

// warpPointer takes global coordinates; the client passes a display's centre.
class CGDisplayList final : public DisplayListReading {
 public:
  std::optional<std::vector<std::uint32_t>> onlineDisplays() override;
  std::uint32_t mainDisplay() override;
  std::optional<std::string> displayUUID(std::uint32_t display) override;
  WindowFrame displayBounds(std::uint32_t display) override;
  void warpPointer(double x, double y) override;
};

class CGWindowList final : public WindowListReading {
 public:
  std::optional<std::vector<WindowListEntry>> allWindows() override;
};

class AppKitRunningApplications final : public RunningApplicationReading {
 public:
  std::vector<RunningApplication> runningApplications() override;
  std::optional<RunningApplication> runningApplication(std::int32_t processIdentifier) override;
};

// The setters return the accessibility result code, and the client treats any nonzero code as a
// failure. The readers use an empty optional for a value they cannot read.
class AXWindowOperations final : public AccessibilityWindowAccessing {
 public:
  AccessibilityElement applicationElement(std::int32_t processIdentifier) override;
  std::optional<std::int32_t> processIdentifier(const AccessibilityElement& element) override;
  std::optional<AccessibilityElement> elementAttribute(const AccessibilityElement& element,
                                                       const std::string& name) override;
  std::optional<bool> isAttributeSettable(const AccessibilityElement& element,
                                          const std::string& name) override;
  std::int32_t setPosition(const AccessibilityElement& element,
                           const AccessibilityPoint& position) override;
  std::int32_t setSize(const AccessibilityElement& element, const AccessibilitySize& size) override;
};

}  // namespace stowmere

#pragma once

// The system services the macOS window-system client reads and changes besides the window
// server's private functions: Core Graphics' display list and pointer, the window server's public
// window list, the running applications, and the accessibility interface's window operations.
// Each answers with plain values; deciding what a missing value means is the client's work.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/profile.h"
#include "platform/accessibility_elements.h"

namespace stowmere {

// Core Graphics' displays (CGGetOnlineDisplayList, CGMainDisplayID, CGDisplayBounds …).
class DisplayListReading {
 public:
  virtual ~DisplayListReading() = default;
  // The online display numbers; nothing when the system could not list them.
  virtual std::optional<std::vector<std::uint32_t>> onlineDisplays() = 0;
  virtual std::uint32_t mainDisplay() = 0;
  // The display's UUID as a string; nothing when the system gives none for it.
  virtual std::optional<std::string> displayUUID(std::uint32_t display) = 0;
  // Global coordinates, origin at the main display's top-left corner.
  virtual WindowFrame displayBounds(std::uint32_t display) = 0;
  // Moves the mouse pointer to a point in global coordinates.
  virtual void warpPointer(double x, double y) = 0;
};

// One entry of the window server's public window list, each value as read: nothing when the entry
// has no number under that key.
struct WindowListEntry {
  std::optional<std::int64_t> layer;
  std::optional<std::int64_t> number;
  std::optional<std::int64_t> ownerProcessIdentifier;
  friend bool operator==(const WindowListEntry&, const WindowListEntry&) = default;
};

// CGWindowListCopyWindowInfo.
class WindowListReading {
 public:
  virtual ~WindowListReading() = default;
  // Every window on every Space, desktop elements left out; nothing when the list can't be read.
  virtual std::optional<std::vector<WindowListEntry>> allWindows() = 0;
};

// A running application as the workspace describes it (NSRunningApplication).
struct RunningApplication {
  std::int32_t processIdentifier = 0;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  std::optional<std::string> bundlePath;  // the file-system path of its bundle
  bool isTerminated = false;
  bool isHidden = false;
  friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class RunningApplicationReading {
 public:
  virtual ~RunningApplicationReading() = default;
  // In the workspace's order.
  virtual std::vector<RunningApplication> runningApplications() = 0;
  virtual std::optional<RunningApplication> runningApplication(std::int32_t processIdentifier) = 0;
};

// What the client does with windows through the accessibility interface beyond reading plain
// attributes (which the element-accessing port does).
class AccessibilityWindowAccessing {
 public:
  virtual ~AccessibilityWindowAccessing() = default;
  // The element of the application with this process identifier.
  virtual AccessibilityElement applicationElement(std::int32_t processIdentifier) = 0;
  // The process the element belongs to; nothing when it can't be read.
  virtual std::optional<std::int32_t> processIdentifier(const AccessibilityElement& element) = 0;
  // An attribute whose value is one element ("AXProxy"); nothing when it has none.
  virtual std::optional<AccessibilityElement> elementAttribute(const AccessibilityElement& element,
                                                               const std::string& name) = 0;
  // Whether the attribute can be set; nothing when the system could not say.
  virtual std::optional<bool> isAttributeSettable(const AccessibilityElement& element,
                                                  const std::string& name) = 0;
  // Sets a position ("AXPosition") or a size ("AXSize"); the system's result code, 0 for
  // success, an error code too when the value could not be made.
  virtual std::int32_t setPosition(const AccessibilityElement& element,
                                   const AccessibilityPoint& position) = 0;
  virtual std::int32_t setSize(const AccessibilityElement& element,
                               const AccessibilitySize& size) = 0;
};

}  // namespace stowmere

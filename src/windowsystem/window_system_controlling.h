#pragma once

// The one seam through which the system reads and changes the live window system: displays,
// Spaces and windows. Capture reads through it; the restore engine reads, moves, sizes, verifies
// and switches displays through it; the model reads displays and Spaces for its status.
//
// Every operation is synchronous and safe to call from any thread. Failures are StowmereErrors:
// `windowSystemOperationFailed` with one of the sentences below, or `windowNotFound(number)`.
// No operation retries; callers own the retry policy.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/snapshot.h"

namespace stowmere {

class WindowSystemControlling {
 public:
  virtual ~WindowSystemControlling() = default;

  // Main display first, then by frame x, then y; `index` numbers that order from 1.
  // Fails: “Connected displays couldn’t be read.”
  virtual std::vector<DisplayDescriptor> readDisplays() = 0;
  // The Spaces of the given displays in Space order, indices counted across all displays;
  // Spaces of other displays are left out. Fails: “Desktop information couldn’t be read.”
  virtual std::vector<ManagedSpace> readSpaces(const std::vector<DisplayDescriptor>& displays) = 0;
  // The displays with the indices of their Spaces and their focus. Never fails.
  virtual std::vector<ManagedDisplay> makeManagedDisplays(
      const std::vector<DisplayDescriptor>& displays, const std::vector<ManagedSpace>& spaces) = 0;
  // Every reachable application window, sorted by process identifier, then window number. With
  // a set, only windows of running applications whose bundle identifier is in it. Takes its own
  // reading of displays and Spaces, so it fails as those do.
  virtual std::vector<ManagedWindow> readWindows(
      const std::optional<std::set<std::string>>& bundleIdentifiers = std::nullopt) = 0;
  // One window, read fresh. Fails: windowNotFound, or the reading errors.
  virtual ManagedWindow readWindow(std::int64_t windowNumber) = 0;
  // The window's current frame (width and height above 0). Fails: windowNotFound.
  virtual WindowFrame readWindowFrame(std::int64_t windowNumber) = 0;
  // Whether the window is on that Space (by Space id). Fails: windowNotFound.
  virtual bool isWindowOnSpace(std::int64_t windowNumber, std::int64_t spaceId) = 0;
  // Asks for the window to be moved to the Space (by id) and returns once the request was
  // accepted; the move may land later. Fails: “The window couldn’t be moved to the target
  // Desktop.”
  virtual void moveWindowToSpace(std::int64_t windowNumber, std::int64_t spaceId) = 0;
  // Sets the position, then the size, then the position again, in whole points; the first step
  // that fails ends it. Fails: windowNotFound; “The window position couldn’t be restored.”;
  // “The window size couldn’t be restored.”
  virtual void setWindowFrame(std::int64_t windowNumber, std::int64_t x, std::int64_t y,
                              std::int64_t width, std::int64_t height) = 0;
  // Moves the pointer to the display's centre and makes it hold the menu bar. Fails:
  // “Display N couldn’t be found.”; “Stowmere couldn’t switch to Display N.”
  virtual void focusDisplay(std::int64_t displayIndex) = 0;

  // Says that the caller is about to ask about each of these windows in turn: whether it is on a
  // Space, its frame, and what a move or a frame change reads first. A backend that pays a round
  // trip per reading may read them all together now and answer from that reading until the
  // caller asks for a change to that window, reads ahead again, or passes an empty list, which
  // ends it. Never fails (the questions then read fresh); backends whose readings are cheap
  // ignore it.
  virtual void readAhead(const std::vector<std::int64_t>& windowNumbers) { (void)windowNumbers; }

  // Whether this window system reads the maximized and minimized states of windows
  // (ManagedWindow's isMaximized… and isMinimized) and gives them back with setWindowStates; only
  // then do layouts keep them.
  virtual bool keepsWindowStates() const { return false; }
  // Gives a window whose frame was just set these states: maximizes it vertically, horizontally
  // or both (or no longer), and minimizes it when asked to (a shown window is never brought up
  // from minimized: that would take the focus). Fails: windowNotFound; “The window size couldn’t
  // be restored.”
  virtual void setWindowStates(std::int64_t windowNumber, const WindowStates& states) {
    (void)windowNumber;
    (void)states;
  }
};

// Reads ahead through a window system for as long as it lives, and ends that however the caller's
// work ends.
class ReadAheadScope {
 public:
  explicit ReadAheadScope(WindowSystemControlling& windowSystem) : windowSystem_(windowSystem) {}
  ~ReadAheadScope() { windowSystem_.readAhead({}); }
  ReadAheadScope(const ReadAheadScope&) = delete;
  ReadAheadScope& operator=(const ReadAheadScope&) = delete;
  void read(const std::vector<std::int64_t>& windowNumbers) {
    windowSystem_.readAhead(windowNumbers);
  }

 private:
  WindowSystemControlling& windowSystem_;
};

// A consistent reading as callers take it: displays, their Spaces, then both combined.
WindowSystemSnapshot takeSnapshot(WindowSystemControlling& windowSystem);

// What every backend's makeManagedDisplays does with its readings: each display with the indices
// of its Spaces, in order, and the focus where `hasFocus` says.
std::vector<ManagedDisplay> combineManagedDisplays(
    const std::vector<DisplayDescriptor>& displays, const std::vector<ManagedSpace>& spaces,
    const std::function<bool(const DisplayDescriptor&)>& hasFocus);

// The sentences of the window system's own failures.
namespace windowSystemMessages {
std::string displaysUnreadable();
std::string spacesUnreadable();
std::string moveFailed();
std::string positionFailed();
std::string sizeFailed();
std::string displayNotFound(std::int64_t index);
std::string displaySwitchFailed(std::int64_t index);
}  // namespace windowSystemMessages

}  // namespace stowmere

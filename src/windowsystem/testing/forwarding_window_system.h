#pragma once

// A window system that passes every call on to another one. Tests derive from it to watch, delay
// or change single calls of the window system under test (a user pressing Escape before a call,
// an application that keeps moving its window) and leave the rest as they are.

#include "windowsystem/window_system_controlling.h"
#include "windowsystem/world/world.h"

namespace stowmere {

class ForwardingWindowSystem : public WindowSystemControlling {
 public:
  explicit ForwardingWindowSystem(WindowSystemControlling& inner) : inner_(inner) {}

  std::vector<DisplayDescriptor> readDisplays() override {
    before(WorldOperation::readDisplays);
    return inner_.readDisplays();
  }
  std::vector<ManagedSpace> readSpaces(const std::vector<DisplayDescriptor>& displays) override {
    before(WorldOperation::readSpaces);
    return inner_.readSpaces(displays);
  }
  // Combines readings already taken; no call of the system, so `before` doesn't see it.
  std::vector<ManagedDisplay> makeManagedDisplays(
      const std::vector<DisplayDescriptor>& displays,
      const std::vector<ManagedSpace>& spaces) override {
    return inner_.makeManagedDisplays(displays, spaces);
  }
  std::vector<ManagedWindow> readWindows(
      const std::optional<std::set<std::string>>& bundleIdentifiers) override {
    before(WorldOperation::readWindows);
    return inner_.readWindows(bundleIdentifiers);
  }
  ManagedWindow readWindow(std::int64_t windowNumber) override {
    before(WorldOperation::readWindow);
    return inner_.readWindow(windowNumber);
  }
  WindowFrame readWindowFrame(std::int64_t windowNumber) override {
    before(WorldOperation::readWindowFrame);
    return inner_.readWindowFrame(windowNumber);
  }
  bool isWindowOnSpace(std::int64_t windowNumber, std::int64_t spaceId) override {
    before(WorldOperation::isWindowOnSpace);
    return inner_.isWindowOnSpace(windowNumber, spaceId);
  }
  void moveWindowToSpace(std::int64_t windowNumber, std::int64_t spaceId) override {
    before(WorldOperation::moveWindowToSpace);
    inner_.moveWindowToSpace(windowNumber, spaceId);
  }
  void setWindowFrame(std::int64_t windowNumber, std::int64_t x, std::int64_t y, std::int64_t width,
                      std::int64_t height) override {
    before(WorldOperation::setWindowFrame);
    inner_.setWindowFrame(windowNumber, x, y, width, height);
  }
  void focusDisplay(std::int64_t displayIndex) override {
    before(WorldOperation::focusDisplay);
    inner_.focusDisplay(displayIndex);
  }
  // A hint that changes nothing the caller can see; no call of the system of its own.
  void readAhead(const std::vector<std::int64_t>& windowNumbers) override {
    inner_.readAhead(windowNumbers);
  }
  bool keepsWindowStates() const override { return inner_.keepsWindowStates(); }
  void setWindowStates(std::int64_t windowNumber, const WindowStates& states) override {
    inner_.setWindowStates(windowNumber, states);
  }

 protected:
  // Runs before each call is passed on; a failure it raises is the call's failure.
  virtual void before(WorldOperation) {}

 private:
  WindowSystemControlling& inner_;
};

}  // namespace stowmere

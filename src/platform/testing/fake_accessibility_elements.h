#pragma once

// Accessibility trees that tests describe in JSON, served through the accessibility port, and
// the other small input ports of operating another application's interface: posted keys and the
// online display count.
//
// A screen is {"applications": [{"bundleIdentifier": …, "element": ELEMENT}, …]}. An ELEMENT is
// an object whose keys are attribute names with their values — a string, a whole number, true or
// false, [x, y] for "AXPosition", [width, height] for "AXSize", a list of ELEMENTs for the
// element lists ("AXChildren" …) — plus:
//   "name"         how presses and reads report the element (default "#<n>" in reading order);
//   "actions"      its action names;
//   "pressResult"  the result code of performing an action (default 0);
//   "same"         instead of everything else: the element named so elsewhere on the same screen
//                  (the one element reached through two paths);
// and in a list, {"repeat": N, "element": ELEMENT} stands for N distinct copies of ELEMENT.
//
// Screens can be scheduled on the clock (Mission Control appears some time after it is asked
// for). Elements of a screen that is no longer shown are stale: acting on them gives the system's
// invalid-element code.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility_elements.h"
#include "platform/clock.h"
#include "platform/key_events.h"
#include "platform/online_displays.h"

namespace stowmere {

class FakeAccessibilityElements final : public AccessibilityElementAccessing {
 public:
  static constexpr std::int32_t invalidElementCode = -25202;

  struct Action {
    std::string element;  // the element's name
    std::string action;
    friend bool operator==(const Action&, const Action&) = default;
  };

  explicit FakeAccessibilityElements(const Clock& clock);
  ~FakeAccessibilityElements() override;

  // Shows the screen from now on / from `time` on (until a later one takes over).
  void show(const nlohmann::json& screen);
  void showAt(MonotonicTime time, const nlohmann::json& screen);
  // The JSON document in `path`.
  static nlohmann::json load(const std::filesystem::path& path);

  std::vector<AccessibilityElement> applicationElements(
      const std::string& bundleIdentifier) override;
  std::optional<AccessibilityValue> attribute(const AccessibilityElement& element,
                                              const std::string& name) override;
  std::vector<std::string> actionNames(const AccessibilityElement& element) override;
  std::int32_t performAction(const AccessibilityElement& element,
                             const std::string& action) override;

  // Every action performed, in order.
  std::vector<Action> actions;
  // How often each (element name, attribute name) was read since the last `clearReads`.
  std::map<std::pair<std::string, std::string>, int> reads;
  void clearReads() { reads.clear(); }

 private:
  struct Node;
  class ScreenBuilder;
  struct Screen {
    std::vector<std::pair<std::string, const Node*>> applications;
  };
  const Node& node(const AccessibilityElement& element) const;
  const Screen* current() const;
  AccessibilityElement elementFor(const Node& node) const;

  const Clock& clock_;
  std::vector<std::unique_ptr<Node>> nodes_;  // every element of every screen
  std::vector<std::pair<MonotonicTime, std::unique_ptr<Screen>>> screens_;
};

// The keys posted, in order.
class RecordingKeyEvents final : public KeyEventPosting {
 public:
  std::vector<KeyPress> presses;
  void postKeyPress(const KeyPress& press) override { presses.push_back(press); }
};

class FixedOnlineDisplays final : public OnlineDisplayCounting {
 public:
  std::uint32_t count = 1;
  std::uint32_t onlineDisplayCount() override { return count; }
};

}  // namespace stowmere

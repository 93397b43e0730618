#pragma once

// The Mission Control screens the tests show, from the JSON files beside them, and the displays
// they are drawn for.

#include <string>

#include "model/snapshot.h"
#include "platform/testing/fake_accessibility_elements.h"

namespace stowmere::testing {

inline nlohmann::json missionControlScreen(const std::string& name) {
  return FakeAccessibilityElements::load(std::string(STOWMERE_MISSION_CONTROL_FIXTURES) + "/" +
                                         name + ".json");
}

// The screens' displays: window-server numbers 1 and 2, side by side, each its own index.
inline ManagedDisplay screenDisplay(std::int64_t number, WindowFrame frame) {
  ManagedDisplay display;
  display.id = number;
  display.uuid = "DISPLAY-" + std::to_string(number);
  display.index = number;
  display.frame = frame;
  return display;
}
inline ManagedDisplay mainDisplay() { return screenDisplay(1, {0, 0, 1440, 900}); }
inline ManagedDisplay sideDisplay() { return screenDisplay(2, {1440, 0, 1920, 1080}); }

}  // namespace stowmere::testing

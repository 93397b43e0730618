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

// The screens' displays: window-server numbers 1 and 2, side by side.
inline ManagedDisplay mainDisplay() {
  ManagedDisplay display;
  display.id = 1;
  display.uuid = "MAIN";
  display.index = 1;
  display.frame = {0, 0, 1440, 900};
  return display;
}

inline ManagedDisplay sideDisplay() {
  ManagedDisplay display;
  display.id = 2;
  display.uuid = "SIDE";
  display.index = 2;
  display.frame = {1440, 0, 1920, 1080};
  return display;
}

}  // namespace stowmere::testing

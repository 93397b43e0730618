#pragma once

#include "platform/screens.h"

namespace stowmere {

// Screens a test describes; every reading returns them as they are set.
class FakeScreens final : public ScreenReading {
 public:
  std::vector<ScreenDescription> describedScreens;
  bool separateSpaces = true;

  std::vector<ScreenDescription> screens() override { return describedScreens; }
  bool displaysHaveSeparateSpaces() override { return separateSpaces; }
};

}  // namespace stowmere

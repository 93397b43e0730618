// Which window managers come with a limitation: those that tile, by the name they give themselves.

#include "windowsystem/window_manager.h"

#include <gtest/gtest.h>

namespace stowmere {
namespace {

TEST(WindowManagerTest, ATilingWindowManagerSaysWhatStowmereCanPlace) {
  EXPECT_EQ(describeWindowManager("i3"),
            (WindowManagerDescription{
                "i3",
                "i3 is a tiling window manager: it places tiled windows itself, so Stowmere can "
                "place only floating windows."}));
}

TEST(WindowManagerTest, WindowManagersThatPlaceWindowsWhereAskedHaveNoLimitation) {
  for (const std::string name : {"Openbox", "Fluxbox", "IceWM 3.3.1 (Linux/x86_64)", "Metacity",
                                 "Metacity (Marco)", "KWin", "JWM", "I3", "i3bar"}) {
    EXPECT_EQ(describeWindowManager(name), (WindowManagerDescription{name, std::nullopt}));
  }
  EXPECT_EQ(describeWindowManager(std::nullopt), WindowManagerDescription{});
}

}  // namespace
}  // namespace stowmere

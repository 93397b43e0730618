// Which desktop settings ask the overlay for less motion or less transparency.

#include "platform/display_options.h"

#include <gtest/gtest.h>

namespace stowmere {
namespace {

// Only known keys holding a value of the expected type count. The animation switch counts as a
// boolean, the animation speed as a number or numeric text where only 0 lowers motion, the
// contrast key as the integer 1, and the high-contrast switch as a boolean. Text for a boolean, an
// unreadable monostate value or an unrelated key leaves both flags false.
TEST(DisplayOptionsTest, DesktopSettingsTellTheOptionsAndOthersTellNothing) {
  const DesktopSettingKey gnomeAnimations{"org.gnome.desktop.interface", "enable-animations"};
  const DesktopSettingKey plasmaSpeed{"org.kde.kdeglobals.KDE", "AnimationDurationFactor"};
  const DesktopSettingKey contrast{"org.freedesktop.appearance", "contrast"};
  const DesktopSettingKey gnomeHighContrast{"org.gnome.desktop.a11y.interface", "high-contrast"};
  struct Case {
    const char* what;
    DesktopSettings settings;
    DisplayOptions expected;
  };
  // The first expected flag follows the animation keys and the second the contrast keys; the
  // "both" row shows that settings from different keys combine.
  const Case cases[] = {
      {"nothing known", {}, {false, false}},
      {"GNOME animations off", {{gnomeAnimations, false}}, {true, false}},
      {"GNOME animations on", {{gnomeAnimations, true}}, {false, false}},
      {"GNOME animations as text", {{gnomeAnimations, std::string("false")}}, {false, false}},
      {"Plasma speed 0", {{plasmaSpeed, 0.0}}, {true, false}},
      {"Plasma speed 0 as text", {{plasmaSpeed, std::string("0")}}, {true, false}},
      {"Plasma speed 0.5 as text", {{plasmaSpeed, std::string("0.5")}}, {false, false}},
      {"Plasma speed not a number", {{plasmaSpeed, std::string("fast")}}, {false, false}},
      {"Plasma speed empty", {{plasmaSpeed, std::string()}}, {false, false}},
      {"Plasma speed 1", {{plasmaSpeed, std::int64_t{1}}}, {false, false}},
      {"high contrast", {{contrast, std::int64_t{1}}}, {false, true}},
      {"no contrast preference", {{contrast, std::int64_t{0}}}, {false, false}},
      {"contrast of another type", {{contrast, true}}, {false, false}},
      {"GNOME high contrast", {{gnomeHighContrast, true}}, {false, true}},
      {"both", {{gnomeAnimations, false}, {contrast, std::int64_t{1}}}, {true, true}},
      {"a value that was unreadable", {{gnomeAnimations, std::monostate{}}}, {false, false}},
      {"an unrelated setting",
       {{{"org.gnome.desktop.interface", "color-scheme"}, false}},
       {false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayOptionsFrom(c.settings), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace stowmere

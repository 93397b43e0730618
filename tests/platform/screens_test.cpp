// Screens as AppKit reports them (origin at the primary screen's bottom-left, y upwards) in the
// window server's coordinates (origin at its top-left, y downwards).

#include "platform/screens.h"

#include <gtest/gtest.h>

namespace stowmere {
namespace {

ReportedScreen reported(std::optional<std::uint32_t> number, WindowFrame frame,
                        WindowFrame visibleFrame) {
  return ReportedScreen{
      number, "UUID-" + std::to_string(number.value_or(0)), "Screen", frame, visibleFrame, 2.0};
}

TEST(ReportedScreensTest, FramesAreFlippedAroundThePrimaryScreensTop) {
  // A 1440×900 primary screen with the menu bar (25 points) on top and the Dock (60) below; a
  // 1920×1080 screen to its left with aligned bottoms; a 1280×800 screen above it, shifted right.
  const std::vector<ReportedScreen> screens = {
      reported(1, {0, 0, 1440, 900}, {0, 60, 1440, 815}),
      reported(2, {-1920, 0, 1920, 1080}, {-1920, 0, 1920, 1055}),
      reported(3, {200, 900, 1280, 800}, {200, 900, 1280, 775}),
  };
  const auto described = describeReportedScreens(screens);
  ASSERT_EQ(described.size(), 3U);
  EXPECT_EQ(described[0].frame, (WindowFrame{0, 0, 1440, 900}));
  EXPECT_EQ(described[0].visibleFrame, (WindowFrame{0, 25, 1440, 815}));
  EXPECT_EQ(described[1].frame, (WindowFrame{-1920, -180, 1920, 1080}));
  EXPECT_EQ(described[1].visibleFrame, (WindowFrame{-1920, -155, 1920, 1055}));
  EXPECT_EQ(described[2].frame, (WindowFrame{200, -800, 1280, 800}));
  EXPECT_EQ(described[2].visibleFrame, (WindowFrame{200, -775, 1280, 775}));
  EXPECT_EQ(described[1].displayNumber, 2U);
  EXPECT_EQ(described[1].uuid, "UUID-2");
  EXPECT_EQ(described[1].localizedName, "Screen");
  EXPECT_EQ(described[1].backingScaleFactor, 2.0);
}

TEST(ReportedScreensTest, AScreenWithoutDisplayNumberIsLeftOutButStillPlacesTheOthers) {
  // The primary screen has no number: it is not described, yet it stays the reference.
  const std::vector<ReportedScreen> screens = {
      reported(std::nullopt, {0, 0, 1000, 800}, {0, 0, 1000, 800}),
      reported(7, {1000, 100, 500, 400}, {1000, 100, 500, 400}),
  };
  const auto described = describeReportedScreens(screens);
  ASSERT_EQ(described.size(), 1U);
  EXPECT_EQ(described[0].displayNumber, 7U);
  EXPECT_EQ(described[0].frame, (WindowFrame{1000, 300, 500, 400}));
  EXPECT_TRUE(describeReportedScreens({}).empty());
}

}  // namespace
}  // namespace stowmere

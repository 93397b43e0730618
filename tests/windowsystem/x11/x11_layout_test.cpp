// The X11 backend's arithmetic: frames and client geometry, Spaces from desktops, the display a
// window is on, and window kinds.

#include "windowsystem/x11/x11_layout.h"

#include <gtest/gtest.h>

#include "windowsystem/x11/x11_windows.h"

namespace stowmere::x11 {
namespace {

TEST(FrameArithmeticTest, UserFrameIsClientPlusExtentsAndBackExactly) {
  struct Case {
    const char* name;
    ClientGeometry client;
    FrameExtents extents;
    Point origin;
    WindowFrame frame;
  };
  const Case cases[] = {
      {"no frame", {100, 50, 640, 480}, {}, {}, {100, 50, 640, 480}},
      {"title bar and borders", {105, 79, 640, 480}, {5, 5, 29, 5}, {}, {100, 50, 650, 514}},
      {"main display not at the root's origin",
       {2025, 79, 640, 480},
       {5, 5, 29, 5},
       {1920, 0},
       {100, 50, 650, 514}},
      {"left of the main display",
       {5, 329, 300, 200},
       {5, 5, 29, 5},
       {1920, 300},
       {-1920, 0, 310, 234}},
  };
  for (const auto& c : cases) {
    // Each case must convert both ways exactly: client {105, 79} with extents {5, 5, 29, 5} gives
    // frame x 105 - 5 = 100 and y 79 - 29 = 50, with size 640 + 5 + 5 by 480 + 29 + 5.
    EXPECT_EQ(frameOfClient(c.client, c.extents, c.origin), c.frame) << c.name;
    EXPECT_EQ(clientOfFrame(c.frame, c.extents, c.origin), c.client) << c.name;
    // The window manager is asked for the frame's root position and the client's size.
    EXPECT_EQ(moveResizeFor(c.frame, c.extents, c.origin),
              (MoveResize{static_cast<std::int64_t>(c.frame.x) + c.origin.x,
                          static_cast<std::int64_t>(c.frame.y) + c.origin.y, c.client.width,
                          c.client.height}))
        << c.name;
  }
}

TEST(SpaceIdTest, EncodesDisplayAndDesktopAndDecodesBack) {
  for (const auto address : {SpaceAddress{1, 0}, SpaceAddress{1, 999}, SpaceAddress{612, 3},
                             SpaceAddress{UINT32_MAX, 7}}) {
    // Each address must give a positive id that decodes back to the same address, even with the
    // largest display number.
    const auto id = spaceIdOf(address);
    EXPECT_GT(id, 0);
    EXPECT_EQ(spaceAddressOf(id), address) << id;
  }
  // Display 612 with desktop 3 gives 612004, and display 64 with desktop 0 gives 64001 below,
  // which fits display × 1000 + desktop + 1; {1, 999} gives 1000, so it can't collide with display
  // 2.
  EXPECT_EQ(spaceIdOf({612, 3}), 612004);
  EXPECT_NE(spaceIdOf({1, 999}), spaceIdOf({2, 0}));
  // Zero, negative ids and the largest id must all decode to nothing.
  for (const std::int64_t invalid : {std::int64_t{0}, std::int64_t{-5}, INT64_MAX})
    EXPECT_EQ(spaceAddressOf(invalid), std::nullopt) << invalid;
}

DisplayDescriptor display(std::uint32_t id, std::int64_t index, WindowFrame frame, bool main) {
  // Builds a descriptor whose UUID comes from its id and whose fields are id, UUID, index, frame
  // and main flag.
  return {id, "UUID-" + std::to_string(id), index, frame, main};
}

TEST(SpacesOfDisplaysTest, EveryDisplayHasEveryDesktopCountedAcrossDisplaysInDisplayOrder) {
  // Given out of order: the Space order follows the display indices.
  const std::vector<DisplayDescriptor> displays = {display(77, 2, {1920, 0, 1920, 1080}, false),
                                                   display(64, 1, {0, 0, 1920, 1080}, true)};
  // Three desktops, with the current one at zero-based position 1, on two displays give six
  // Spaces; display 64 comes first because its index is 1.
  const auto spaces = spacesOfDisplays(displays, 3, 1);
  ASSERT_EQ(spaces.size(), 6u);
  const std::int64_t ids[] = {64001, 64002, 64003, 77001, 77002, 77003};
  for (std::size_t i = 0; i < spaces.size(); ++i) {
    const auto& space = spaces[i];
    EXPECT_EQ(space.index, static_cast<std::int64_t>(i) + 1);
    EXPECT_EQ(space.id, ids[i]);
    EXPECT_EQ(space.uuid, "space-" + std::to_string(ids[i]));
    EXPECT_EQ(space.display, i < 3 ? 1 : 2);
    // The current desktop is shown on every display at once.
    EXPECT_EQ(space.isVisible, i % 3 == 1) << i;
    EXPECT_EQ(space.hasFocus, space.isVisible);
    EXPECT_FALSE(space.isNativeFullscreen);
  }
}

// The display holding the frame's centre wins; then the one overlapping it most; then the main
// display.
TEST(DisplayOfFrameTest, CentreDecidesThenOverlapThenMain) {
  const std::vector<DisplayDescriptor> displays = {display(1, 1, {0, 0, 1920, 1080}, true),
                                                   display(2, 2, {1920, 0, 1920, 1080}, false)};
  struct Case {
    const char* name;
    WindowFrame frame;
    std::uint32_t display;
  };
  // A frame at x 1500 and width 800 has its centre at 1900, left of 1920; at x 1700 the centre is
  // at 2100; the case below both overlaps 120×180 on the left and 480×180 on the right.
  for (const auto& c : {Case{"inside the right one", {2000, 100, 800, 600}, 2},
                        Case{"straddling, centre on the left", {1500, 0, 800, 600}, 1},
                        Case{"straddling, centre on the right", {1700, 0, 800, 600}, 2},
                        Case{"centre below both, mostly on the right", {1800, 900, 600, 400}, 2},
                        Case{"nowhere near", {9000, 9000, 100, 100}, 1}}) {
    EXPECT_EQ(displayOfFrame(c.frame, displays)->id, c.display) << c.name;
  }
  // With no displays at all there is no answer, not even a main display.
  EXPECT_EQ(displayOfFrame({0, 0, 10, 10}, {}), std::nullopt);
}

TEST(DisplayOfFrameTest, MovingBetweenDisplaysKeepsTheRelativePlace) {
  // The offset of {100, 50} from the old origin is kept at the new origin {1920, -200}, giving
  // {2020, -150}; the size stays the same even though the displays differ in size.
  EXPECT_EQ(movedBetweenDisplays({100, 50, 800, 600}, {0, 0, 1920, 1080}, {1920, -200, 2560, 1440}),
            (WindowFrame{2020, -150, 800, 600}));
}

TEST(WindowRoleTest, WindowTypesAndTransienceMapToRoles) {
  using T = WindowType;
  struct Case {
    const char* name;
    std::vector<WindowType> types;
    bool transient;
    WindowRole role;
  };
  // In each expected role the third flag is false in these cases just when the window is
  // transient, and the fourth just for dock and desktop windows; a later known type outweighs an
  // unknown one listed before it.
  const Case cases[] = {
      {"no type", {}, false, {"AXWindow", "AXStandardWindow", true, true}},
      {"normal", {T::normal}, false, {"AXWindow", "AXStandardWindow", true, true}},
      {"transient without type", {}, true, {"AXWindow", "AXDialog", false, true}},
      {"dialog", {T::dialog}, false, {"AXWindow", "AXDialog", true, true}},
      {"unknown type first, then dialog",
       {T::other, T::dialog},
       false,
       {"AXWindow", "AXDialog", true, true}},
      {"only unknown types", {T::other}, false, {"AXWindow", "AXStandardWindow", true, true}},
      {"utility", {T::utility}, false, {"AXWindow", "AXFloatingWindow", true, true}},
      {"toolbar", {T::toolbar}, false, {"AXWindow", "AXFloatingWindow", true, true}},
      {"splash", {T::splash}, false, {"AXWindow", "AXUnknown", true, true}},
      {"transient normal window", {T::normal}, true, {"AXWindow", "AXStandardWindow", false, true}},
      {"dock", {T::dock}, false, {"AXWindow", "AXStandardWindow", true, false}},
      {"desktop", {T::desktop}, false, {"AXWindow", "AXStandardWindow", true, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(roleOf(c.types, c.transient), c.role) << c.name;
}

// Windows that don't name their process stand for their X client: two programs never share one
// process, and no stand-in is ever a real process or 0.
TEST(ProcessOfTest, ANamedProcessElseTheClientLeaderElseTheWindowNegated) {
  struct Case {
    const char* name;
    std::int64_t pid;
    xcb_window_t leader, id;
    std::int64_t process;
  };
  const Case cases[] = {
      {"named process", 4711, 0x2000001, 0x2000005, 4711},
      {"no process, a leader", 0, 0x2000001, 0x2000005, -0x2000001},
      {"no process, no leader", 0, 0, 0x3000007, -0x3000007},
      {"largest window id still fits a process number", 0, 0, 0x1FFFFFFF, -0x1FFFFFFF},
  };
  for (const auto& c : cases) {
    ClientWindow client;
    client.pid = c.pid;
    client.leader = c.leader;
    client.id = c.id;
    EXPECT_EQ(processOf(client), c.process) << c.name;
  }
}

}  // namespace
}  // namespace stowmere::x11

// How the simulated machine behaves where users feel it: displays coming and going, Desktops
// removed, windows scattered.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/virtual_clock.h"
#include "support/failures.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/world/world.h"

namespace stowmere {
namespace {

using ::testing::ElementsAre;
using testing::failureOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The demo world's two displays; builtIn starts as the main one, which the disconnect test below
// relies on when it expects the main role to pass to studio.
constexpr const char* builtIn = demoBuiltInDisplayUUID;
constexpr const char* studio = demoStudioDisplayUUID;

// Collects the ids of windows whose space is spaceId in the order world.windows stores them, so
// every ElementsAre list below depends on that storage order and not on any sorting here.
std::vector<std::int64_t> windowsOn(const World& world, std::int64_t spaceId) {
  std::vector<std::int64_t> numbers;
  for (const auto& window : world.windows) {
    if (window.space == spaceId) numbers.push_back(window.id);
  }
  return numbers;
}

// Each test starts from a fresh demoWorld; the clock is never advanced and only supplies the wall
// times the user actions stamp on their events.
class WorldRulesTest : public ::testing::Test {
 protected:
  World world = demoWorld();
  VirtualClock clock;
};

TEST_F(WorldRulesTest, DisconnectedDisplaysWindowsMoveInsideTheMainDisplaysCurrentDesktop) {
  // Making Desktop 2 current first shows that the studio's windows land on the main display's
  // current Desktop rather than on its first one.
  world.display(builtIn).currentSpace = world.desktop(builtIn, 2);
  userDisconnectDisplay(world, studio, clock.wallTime());

  EXPECT_THAT(windowsOn(world, world.desktop(builtIn, 2)),
              ElementsAre(102, 104, 105, 107, 108, 109));
  const auto& main = world.display(builtIn).frame;
  // Each edge is checked on its own, and the window number is streamed so a failure names the
  // window that sticks out of the built-in frame.
  for (const auto number : {102, 104, 107, 109}) {
    const auto& frame = world.window(number).frame;
    EXPECT_GE(frame.x, main.x) << number;
    EXPECT_GE(frame.y, main.y) << number;
    EXPECT_LE(frame.x + frame.w, main.x + main.w) << number;
    EXPECT_LE(frame.y + frame.h, main.y + main.h) << number;
  }
  // One display left in the snapshot shows the studio dropped out, and the last event shows the
  // change was announced as displays-changed.
  const auto snapshot = worldSnapshot(world);
  EXPECT_EQ(snapshot.displays.size(), 1u);
  EXPECT_EQ(world.events.back().kind, "displays-changed");
}

// After a disconnect and reconnect, the studio (displays[1]) returns with two Desktops, both
// empty, because its windows moved to builtIn on disconnect and stay there.
TEST_F(WorldRulesTest, ReconnectedDisplayComesBackWithItsDesktopsEmpty) {
  userDisconnectDisplay(world, studio, clock.wallTime());
  userConnectDisplay(world, studio, clock.wallTime());
  const auto snapshot = worldSnapshot(world);
  ASSERT_EQ(snapshot.displays.size(), 2u);
  EXPECT_EQ(snapshot.displays[1].spaces.size(), 2u);
  EXPECT_THAT(windowsOn(world, world.desktop(studio, 1)), IsEmpty());
  EXPECT_THAT(windowsOn(world, world.desktop(studio, 2)), IsEmpty());
}

// Disconnecting the main display hands the main role to studio and gathers every window on
// studio's Desktop 1; with one display left a further disconnect is refused, and an unknown UUID
// is reported quoted in curly quotes.
TEST_F(WorldRulesTest, TheLastDisplayCannotBeDisconnectedAndTheMainRoleMoves) {
  userDisconnectDisplay(world, builtIn, clock.wallTime());
  EXPECT_EQ(world.mainDisplayUUID, studio);
  EXPECT_THAT(windowsOn(world, world.desktop(studio, 1)),
              ElementsAre(101, 102, 103, 105, 106, 107, 108, 110));
  EXPECT_THAT(failureOf([&] { userDisconnectDisplay(world, studio, clock.wallTime()); }),
              HasSubstr("only connected display"));
  EXPECT_THAT(failureOf([&] { userDisconnectDisplay(world, "nope", clock.wallTime()); }),
              HasSubstr("“nope”"));
}

// Removing Desktop 3 moves its windows to Desktop 2; Desktop 1 has none before it, so 101 and 103
// go to the next one, which also becomes current. builtIn is then down to one Desktop, so another
// removal fails, and studio, with two, has no Desktop 3.
TEST_F(WorldRulesTest, RemovedDesktopHandsItsWindowsToTheOneBefore) {
  const auto first = world.desktop(builtIn, 1);
  const auto second = world.desktop(builtIn, 2);
  userRemoveDesktop(world, builtIn, 3);
  EXPECT_THAT(windowsOn(world, second), ElementsAre(105, 106, 108));
  userRemoveDesktop(world, builtIn,
                    1);  // the first one has none before it: the next one takes them
  EXPECT_THAT(windowsOn(world, second), ElementsAre(101, 103, 105, 106, 108));
  EXPECT_EQ(world.display(builtIn).currentSpace, second);
  EXPECT_EQ(world.findSpace(first), nullptr);
  EXPECT_THAT(failureOf([&] { userRemoveDesktop(world, builtIn, 1); }), HasSubstr("only Desktop"));
  EXPECT_THAT(failureOf([&] { userRemoveDesktop(world, studio, 3); }),
              HasSubstr("has no Desktop 3"));
}

// Both copies are taken before any shuffle, so all three start equal: seed 42 twice must give
// equal worlds, seed 43 a different window list, and every window must stay inside the display
// owning its Space.
TEST_F(WorldRulesTest, ShuffleIsRepeatableForASeedAndKeepsWindowsOnTheirDisplay) {
  World again = world;
  World other = world;
  userShuffle(world, 42);
  userShuffle(again, 42);
  userShuffle(other, 43);
  EXPECT_EQ(world, again);
  EXPECT_NE(world.windows, other.windows);
  for (const auto& window : world.windows) {
    const auto* display = world.displayOfSpace(window.space);
    ASSERT_NE(display, nullptr);
    EXPECT_GE(window.frame.x, display->frame.x);
    EXPECT_LE(window.frame.x + window.frame.w, display->frame.x + display->frame.w);
    EXPECT_GE(window.frame.y, display->frame.y);
    EXPECT_LE(window.frame.y + window.frame.h, display->frame.y + display->frame.h);
  }
  // Compared with a fresh demoWorld, since world itself has been shuffled by now.
  EXPECT_EQ(world.window(110).frame, demoWorld().window(110).frame) << "full-screen windows stay";
}

// Naming only a display puts window 103 on that display's current Desktop; naming only Desktop 2
// keeps the display the first move chose and takes the given frame as is. The full-screen window
// 110 refuses even an empty move.
TEST_F(WorldRulesTest, UserMoveFollowsDisplayAndDesktopAndRefusesFullScreenWindows) {
  userMoveWindow(world, 103, {studio, std::nullopt, std::nullopt});
  EXPECT_EQ(world.window(103).space, world.desktop(studio, 1)) << "the display's current Desktop";
  EXPECT_EQ(world.window(103).frame, (WindowFrame{1928, -283, 1280, 900}))
      << "same place on the display";
  userMoveWindow(world, 103, {std::nullopt, 2, WindowFrame{1800, 0, 500, 400}});
  EXPECT_EQ(world.window(103).space, world.desktop(studio, 2));
  EXPECT_EQ(world.window(103).frame, (WindowFrame{1800, 0, 500, 400}));
  EXPECT_THAT(failureOf([&] { userMoveWindow(world, 110, {}); }), HasSubstr("full screen"));
}

}  // namespace
}  // namespace stowmere

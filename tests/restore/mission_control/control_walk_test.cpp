#include "restore/mission_control/control_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mission_control_fixtures.h"
#include "platform/testing/virtual_clock.h"

namespace stowmere::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ControlWalkTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  FakeAccessibilityElements accessibility{clock};

  ControlWalk walk(const std::string& screen) {
    accessibility.show(missionControlScreen(screen));
    auto result = collectControlSnapshots(accessibility);
    if (!result) throw std::runtime_error("the walk of " + screen + " gave nothing");
    return std::move(*result);
  }

  // The names of the elements the walk kept, in walk order.
  std::vector<std::string> pressedNames(const ControlWalk& result) {
    std::vector<std::string> names;
    for (const auto& snapshot : result.snapshots) {
      accessibility.performAction(result.elements.at(snapshot.nodeID), "AXPress");
      names.push_back(accessibility.actions.back().element);
    }
    return names;
  }
};

TEST_F(ControlWalkTest, KeepsPressableElementsWithTheirPathDisplayAndDescription) {
  const auto result = walk("dock_one_display");
  // Breadth first: the Dock's item sits higher than Mission Control's buttons.
  EXPECT_THAT(pressedNames(result), ElementsAre("finder-item", "add-1", "desktop-1"));

  MissionControlControlSnapshot add;
  add.nodeID = 9;  // both applications come first, then their children
  add.provider = MissionControlProvider::dock;
  add.identifier = "mc.spaces.add";
  add.ancestorIdentifiers = {"mc", "mc.display", "mc.spaces"};
  add.displayID = 1;
  add.role = "AXButton";
  add.semanticText = "mc.spaces.add add desktop button";
  add.frame = WindowFrame{1380, 16, 44, 44};
  add.isEnabled = true;  // the Dock doesn't say
  add.actions = {"AXPress"};
  add.childCount = 0;
  EXPECT_EQ(result.snapshots[1], add);
  // The add button, reached again among the visible children, was walked once: the next element
  // kept is the next one visited.
  EXPECT_EQ(result.snapshots[2].nodeID, 10);
  EXPECT_EQ(result.snapshots[2].ancestorIdentifiers,
            (std::vector<std::string>{"mc", "mc.display", "mc.spaces", "mc.spaces.list"}));
}

TEST_F(ControlWalkTest, EveryAttributeIsReadOncePerElement) {
  walk("dock_one_display");
  ASSERT_FALSE(accessibility.reads.empty());
  for (const auto& [read, count] : accessibility.reads) {
    EXPECT_EQ(count, 1) << read.first << " " << read.second;
  }
}

TEST_F(ControlWalkTest, WindowManagerElementsThatDontSayAreDisabled) {
  const auto result = walk("window_manager");
  EXPECT_THAT(pressedNames(result), ElementsAre("finder-item", "strip-desktop", "add-1"));
  ASSERT_EQ(result.snapshots.size(), 3u);
  EXPECT_TRUE(result.snapshots[0].isEnabled);   // Dock, no AXEnabled
  EXPECT_FALSE(result.snapshots[1].isEnabled);  // WindowManager, no AXEnabled
  EXPECT_TRUE(result.snapshots[2].isEnabled);   // WindowManager, AXEnabled true
  EXPECT_EQ(result.snapshots[2].provider, MissionControlProvider::windowManager);
  EXPECT_EQ(result.snapshots[2].ancestorIdentifiers,
            (std::vector<std::string>{"mc.display", "mc.spaces"}));
}

TEST_F(ControlWalkTest, TheAddButtonIsKeptEvenWithoutActionsAndTheDisplayComesFromItsGroup) {
  auto screen = missionControlScreen("dock_two_displays");
  auto& secondDisplay = screen["applications"][0]["element"]["AXChildren"][0]["AXChildren"][1];
  secondDisplay["AXChildren"][0]["AXChildren"][0].erase("actions");
  // A display number that isn't a number is no display number.
  screen["applications"][0]["element"]["AXChildren"][0]["AXChildren"][0]["AXDisplayID"] = "1";
  accessibility.show(screen);
  const auto result = collectControlSnapshots(accessibility);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->snapshots.size(), 2u);
  EXPECT_EQ(result->snapshots[0].displayID, std::nullopt);
  EXPECT_EQ(result->snapshots[1].displayID, 2);
  EXPECT_THAT(result->snapshots[1].actions, IsEmpty());
}

TEST_F(ControlWalkTest, NoResultWithoutTheProcessesOrBeyondFiveThousandElements) {
  EXPECT_FALSE(collectControlSnapshots(accessibility));  // nothing running

  // 4,994 Dock items, their list, the application and Mission Control's four: 5,000 elements.
  auto screen = missionControlScreen("large_tree");
  auto& filler = screen["applications"][0]["element"]["AXChildren"][0]["AXChildren"][0]["repeat"];
  const struct {
    int copies;
    bool walked;
  } cases[] = {{4994, true}, {4995, false}};
  for (const auto& c : cases) {
    filler = c.copies;
    accessibility.show(screen);
    const auto result = collectControlSnapshots(accessibility);
    EXPECT_EQ(result.has_value(), c.walked) << c.copies;
    if (result) {
      EXPECT_EQ(result->snapshots.back().nodeID, 4999);
    }
  }
}

}  // namespace
}  // namespace stowmere::testing

/*
 * Covers how the display topology is read and compared: signature strings built from displays and
 * from screens, the validity of a reading, and reading the topology from a fake window system
 * together with its screens. Displays come from the window system and are matched to screens by
 * UUID; a reading lists its displays sorted by UUID with the set of UUIDs the screens matched, and
 * is valid only when both sides agree and every display has non-empty frames, a scale and at least
 * one Desktop.
 */
#include "automation/display_topology.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/fake_screens.h"
#include "platform/testing/virtual_clock.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/testing/fake_window_system.h"

namespace stowmere {
namespace {

using ::testing::ElementsAre;

// A complete display: one Desktop, a scale of 2, the same frame for window system and screen, and
// a visible frame 25 shorter.
DisplayTopologyDisplay display(std::string uuid, bool isMain = true) {
  DisplayTopologyDisplay result;
  result.uuid = std::move(uuid);
  result.coreGraphicsFrame = {0, 0, 800, 600};
  result.screenFrame = {0, 0, 800, 600};
  result.visibleFrame = {0, 0, 800, 575};
  result.backingScaleFactor = 2;
  result.isMain = isMain;
  result.normalSpaceCount = 1;
  return result;
}

// screenUUIDs is filled from the displays themselves, so a reading built here starts out
// consistent and each validity case breaks one thing.
DisplayTopologyReading readingOf(std::vector<DisplayTopologyDisplay> displays) {
  DisplayTopologyReading reading;
  reading.displays = std::move(displays);
  reading.screenUUIDs = topologyDisplayUUIDs(reading);
  return reading;
}

ScreenDescription screen(std::optional<std::string> uuid, WindowFrame frame, double scale) {
  ScreenDescription result;
  result.uuid = std::move(uuid);
  result.frame = frame;
  result.backingScaleFactor = scale;
  return result;
}

TEST(TopologySignatureTest, WritesEveryFrameScaleAndRoleWithThreeDecimals) {
  EXPECT_EQ(topologySignature({display("U")}),
            "U:0.000,0.000,800.000,600.000:0.000,0.000,800.000,600.000:"
            "0.000,0.000,800.000,575.000:2.000:main");

  auto secondary = display("V", false);
  secondary.coreGraphicsFrame = {-1440.25, 0, 1440, 900};
  secondary.visibleFrame.y = 1.0006;
  secondary.backingScaleFactor = 1.5;
  EXPECT_EQ(topologySignature({display("U"), secondary}),
            topologySignature({display("U")}) +
                "|V:-1440.250,0.000,1440.000,900.000:0.000,0.000,800.000,600.000:"
                "0.000,1.001,800.000,575.000:1.500:secondary");
}

// Changing only the Desktop count leaves the signature unchanged.
TEST(TopologySignatureTest, LeavesOutTheDesktopCount) {
  auto more = display("U");
  more.normalSpaceCount = 4;
  EXPECT_EQ(topologySignature({display("U")}), topologySignature({more}));
}

// Screens without a UUID are left out of both the signature and the UUID set; the rest are sorted
// by UUID, while main goes to the screen listed first, B here although A sorts first.
TEST(ScreenGeometrySignatureTest, SortsScreensAndMarksTheFirstAsMain) {
  FakeScreens screens;
  screens.describedScreens = {screen("B", {0, 0, 1000, 800}, 2),
                              screen(std::nullopt, {5, 5, 5, 5}, 1),
                              screen("A", {1000, 0, 800, 600}, 1)};
  const std::string expected =
      "A:1000.000,0.000,800.000,600.000:1.000:secondary|B:0.000,0.000,1000.000,800.000:2.000:main";
  EXPECT_EQ(currentScreenGeometrySignature(screens), expected);
  EXPECT_EQ(currentDisplayUUIDs(screens), (std::set<std::string>{"A", "B"}));

  // The same screens listed in another order, with A now the main one, sign differently only in
  // the roles.
  std::swap(screens.describedScreens.front(), screens.describedScreens.back());
  // A screen writes only its frame and scale after the UUID, so the swap changes nothing but which
  // one is main.
  EXPECT_EQ(currentScreenGeometrySignature(screens),
            "A:1000.000,0.000,800.000,600.000:1.000:main|B:0.000,0.000,1000.000,800.000:2.000:"
            "secondary");
}

struct ValidityCase {
  const char* name;
  std::function<void(DisplayTopologyReading&)> change;
  bool valid;
};

// A missing visible frame is allowed; no displays, a UUID on one side only, no Desktop, a zero
// scale or a zero width or height in either frame makes the reading invalid.
TEST(TopologyValidityTest, AcceptsOnlyCompleteReadings) {
  const std::vector<ValidityCase> cases = {
      {"complete", [](DisplayTopologyReading&) {}, true},
      {"no visible frame", [](auto& r) { r.displays[1].visibleFrame = {}; }, true},
      {"no displays", [](auto& r) { r = {}; }, false},
      {"display without a screen", [](auto& r) { r.screenUUIDs.erase("B"); }, false},
      {"screen without a display", [](auto& r) { r.screenUUIDs.insert("C"); }, false},
      {"no ordinary Desktop", [](auto& r) { r.displays[1].normalSpaceCount = 0; }, false},
      {"no scale", [](auto& r) { r.displays[1].backingScaleFactor = 0; }, false},
      {"empty window-system frame", [](auto& r) { r.displays[1].coreGraphicsFrame.w = 0; }, false},
      {"empty screen frame", [](auto& r) { r.displays[1].screenFrame.h = 0; }, false},
  };
  for (const auto& c : cases) {
    auto reading = readingOf({display("A"), display("B", false)});
    c.change(reading);
    EXPECT_EQ(isValidTopologyReading(reading), c.valid) << c.name;
  }
}

// The extra display sorts first by UUID although the window system lists it last, and its
// full-screen Space is not counted among its Desktops.
TEST(ReadDisplayTopologyTest, CombinesTheWindowSystemAndTheScreensSortedByUUID) {
  VirtualClock clock;
  World world = demoWorld();
  // Listed last by the window system (not main, rightmost), first by UUID.
  const auto side = world.addDisplay({4288, 0, 1920, 1080}, 1, "00000000-SIDE");
  world.addFullscreenSpace(side);
  FakeWindowSystem fake(std::move(world), clock);

  const auto reading = readDisplayTopology(fake.windowSystem(), fake.screens());

  std::vector<std::string> uuids;
  std::vector<bool> mains;
  std::vector<std::int64_t> desktops;
  for (const auto& entry : reading.displays) {
    uuids.push_back(entry.uuid);
    mains.push_back(entry.isMain);
    desktops.push_back(entry.normalSpaceCount);
  }
  EXPECT_THAT(uuids, ElementsAre("00000000-SIDE", demoBuiltInDisplayUUID, demoStudioDisplayUUID));
  EXPECT_EQ(reading.screenUUIDs, topologyDisplayUUIDs(reading));
  EXPECT_THAT(mains, ElementsAre(false, true, false));
  // Full-screen Spaces are not Desktops.
  EXPECT_THAT(desktops, ElementsAre(1, 3, 2));

  ASSERT_EQ(reading.displays.size(), 3U);
  // After sorting, the built-in display is at index 1.
  const auto& builtIn = reading.displays[1];
  EXPECT_EQ(builtIn.coreGraphicsFrame, (WindowFrame{0, 0, 1728, 1117}));
  EXPECT_EQ(builtIn.screenFrame, (WindowFrame{0, 0, 1728, 1117}));
  // The visible frame has a y of 25 and a height 25 less than the screen frame.
  EXPECT_EQ(builtIn.visibleFrame, (WindowFrame{0, 25, 1728, 1092}));
  EXPECT_EQ(builtIn.backingScaleFactor, 2.0);
  EXPECT_TRUE(isValidTopologyReading(reading));
}

// The second screen has no UUID, so the studio display cannot be matched: its screen frame stays
// empty, its scale 0, its UUID is not among screenUUIDs, and the reading is invalid.
TEST(ReadDisplayTopologyTest, LeavesScreenFieldsEmptyForADisplayTheScreensDontList) {
  VirtualClock clock;
  FakeWindowSystem fake(demoWorld(), clock);
  FakeScreens screens;
  screens.describedScreens = {screen(demoBuiltInDisplayUUID, {0, 0, 1728, 1117}, 2),
                              screen(std::nullopt, {1728, -323, 2560, 1440}, 2)};

  const auto reading = readDisplayTopology(fake.windowSystem(), screens);

  EXPECT_EQ(reading.screenUUIDs, (std::set<std::string>{demoBuiltInDisplayUUID}));
  ASSERT_EQ(reading.displays.size(), 2U);
  EXPECT_EQ(reading.displays[1].uuid, demoStudioDisplayUUID);
  EXPECT_EQ(reading.displays[1].screenFrame, WindowFrame{});
  EXPECT_EQ(reading.displays[1].backingScaleFactor, 0);
  EXPECT_FALSE(isValidTopologyReading(reading));
}

TEST(ReadDisplayTopologyTest, PassesOnTheWindowSystemsFailure) {
  VirtualClock clock;
  FakeWindowSystem fake(demoWorld(), clock);
  // A failing Spaces read makes the whole read throw instead of returning a partial reading.
  fake.edit([](World& world) { world.failNext(WorldOperation::readSpaces); });
  EXPECT_THROW(readDisplayTopology(fake.windowSystem(), fake.screens()), StowmereError);
}

}  // namespace
}  // namespace stowmere

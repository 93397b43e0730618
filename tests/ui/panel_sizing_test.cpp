// The panel's ceiling, its section heights, and the sizing controller's generations and coalesced
// resizes, on a main loop in virtual time.

#include "ui/panel_sizing.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

#include "platform/testing/manual_scheduler.h"

namespace stowmere::ui {
namespace {

using ::testing::ElementsAre;

// These stand for the unusable heights that the sizing code must survive.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The panel window: its size, and every size set on it.
class RecordingPanel final : public PanelResizing {
 public:
  // The panel starts at height 100, so every height the controller sets shows up in sizesSet.
  PanelSize size{kPanelWidth, 100};
  std::vector<PanelSize> sizesSet;

  PanelSize panelSize() const override { return size; }
  void setPanelSize(PanelSize newSize) override {
    size = newSize;
    sizesSet.push_back(newSize);
  }
};

// Worked values: 671 - 32 = 639, and 400 - 32 = 368. For 20, the result 20 - 32 = -12 is raised to
// 1. No screen, infinity and NaN all fall back to the cap of 640.
TEST(PanelMaximumHeightTest, IsTheVisibleHeightLess32WithinOneTo640) {
  const std::vector<std::pair<std::optional<double>, double>> cases = {
      {std::nullopt, 640}, {700, 640},  {672, 640}, {671, 639}, {400, 368}, {20, 1}, {-5, 1},
      {kInfinity, 640},    {kNaN, 640},
  };
  for (const auto& [visible, expected] : cases) {
    EXPECT_EQ(panelMaximumHeight(visible), expected)
        << (visible ? std::to_string(*visible) : "no screen");
  }
}

// A merge replaces only the sections it names, so list 300 becomes 250. The sum 90 + 250 + 60 =
// 400 is cut to a given ceiling of 368. With a list of 900 the sum is 1050, which is still capped
// at 640 when there is no ceiling. Empty sections sum to 0.
TEST(PanelSectionHeightsTest, MergeBySectionAndSumUpToTheMaximum) {
  auto heights = mergedSectionHeights({}, {{PanelSection::top, 90}});
  heights = mergedSectionHeights(heights, {{PanelSection::list, 300}});
  heights = mergedSectionHeights(heights, {{PanelSection::list, 250}, {PanelSection::bottom, 60}});
  EXPECT_EQ(heights,
            (PanelSectionHeights{
                {PanelSection::top, 90}, {PanelSection::list, 250}, {PanelSection::bottom, 60}}));
  EXPECT_EQ(wantedPanelHeight(heights, std::nullopt), 400);
  EXPECT_EQ(wantedPanelHeight(heights, 368), 368);
  heights[PanelSection::list] = 900;
  EXPECT_EQ(wantedPanelHeight(heights, std::nullopt), 640);
  EXPECT_EQ(wantedPanelHeight({}, 368), 0);
}

class PanelSizeControllerTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  ManualScheduler mainLoop{clock};
  RecordingPanel panel;
  PanelSizeController sizing{panel, mainLoop};

  // Content built for a screen of that visible height; its generation.
  std::int64_t built(std::optional<double> visibleHeight) {
    // A build is expected on each call. The -1 is only a fallback that keeps the test running
    // after a failed expectation.
    const auto configuration = sizing.prepareContent(visibleHeight);
    EXPECT_TRUE(configuration.has_value());
    return configuration ? configuration->generation : -1;
  }
};

// A visible height of 700 and one of 900 both give the ceiling 640, so only the first builds. A
// height of 400 gives 368, a new ceiling, which forces generation 2.
TEST_F(PanelSizeControllerTest, RebuildsOnlyWhenTheCeilingChanges) {
  const auto first = sizing.prepareContent(700);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (PanelContentConfiguration{640, 1}));
  // Reopening on the same screen, or on another screen with the same ceiling, keeps the content.
  EXPECT_EQ(sizing.prepareContent(700), std::nullopt);
  EXPECT_EQ(sizing.prepareContent(900), std::nullopt);
  EXPECT_EQ(sizing.sizingGeneration(), 1);

  EXPECT_EQ(sizing.prepareContent(400), (PanelContentConfiguration{368, 2}));
  EXPECT_EQ(sizing.configuredMaximumHeight(), 368);
}

// Reports within one turn are coalesced. Only the newest, 310, survives, and it is applied when
// the main loop next runs due tasks.
TEST_F(PanelSizeControllerTest, ReportsInOneTurnGiveOneResizeToTheNewest) {
  const auto generation = built(std::nullopt);
  sizing.reportHeight(generation, 300);
  sizing.reportHeight(generation, 320);
  sizing.reportHeight(generation, 310);
  EXPECT_TRUE(sizing.resizeScheduled());
  EXPECT_EQ(sizing.pendingHeight(), 310);
  EXPECT_TRUE(panel.sizesSet.empty()) << "the resize waits for the next turn";

  mainLoop.runDue();
  EXPECT_THAT(panel.sizesSet, ElementsAre(PanelSize{400, 310}));
  EXPECT_FALSE(sizing.resizeScheduled());
  EXPECT_EQ(sizing.pendingHeight(), std::nullopt);
}

// Each case runs its own turn. The values 123.2 and 367.01 round up, and 5000 stops at the ceiling
// 368, which comes from a visible height of 400.
TEST_F(PanelSizeControllerTest, RoundsUpAndStopsAtTheCeiling) {
  const std::vector<std::pair<double, double>> cases = {{123.2, 124}, {367.01, 368}, {5000, 368}};
  const auto generation = built(400);
  for (const auto& [reported, height] : cases) {
    sizing.reportHeight(generation, reported);
    mainLoop.runDue();
    EXPECT_EQ(panel.size, (PanelSize{400, height})) << reported;
  }
}

// Zero, negative, NaN and infinite heights are dropped. So is any report that carries generation 1
// once generation 2 is built.
TEST_F(PanelSizeControllerTest, IgnoresUnusableHeightsAndStaleGenerations) {
  const auto old = built(700);
  const auto current = built(400);
  for (const double height : {0.0, -10.0, kNaN, kInfinity}) sizing.reportHeight(current, height);
  sizing.reportHeight(old, 200);
  EXPECT_FALSE(sizing.resizeScheduled());
  mainLoop.runDue();
  EXPECT_TRUE(panel.sizesSet.empty());
}

// The rebuild cancels the queued resize and clears the pending height, so the old report of 200 is
// never applied.
TEST_F(PanelSizeControllerTest, ARebuildVoidsAResizeQueuedBeforeIt) {
  const auto old = built(700);
  sizing.reportHeight(old, 200);
  const auto current = built(400);
  EXPECT_FALSE(sizing.resizeScheduled());
  EXPECT_EQ(sizing.pendingHeight(), std::nullopt);
  mainLoop.runDue();
  EXPECT_TRUE(panel.sizesSet.empty());

  // The new content's own reports still work.
  sizing.reportHeight(current, 250);
  mainLoop.runDue();
  EXPECT_THAT(panel.sizesSet, ElementsAre(PanelSize{400, 250}));
}

// Removal voids both the queued report and the later one. The next build gets generation 3, not 2,
// so reports still carrying 1 stay stale.
TEST_F(PanelSizeControllerTest, RemovingTheContentVoidsItsReports) {
  const auto generation = built(700);
  sizing.reportHeight(generation, 200);
  sizing.removeContent();
  sizing.reportHeight(generation, 220);
  mainLoop.runDue();
  EXPECT_TRUE(panel.sizesSet.empty());
  EXPECT_EQ(sizing.configuredMaximumHeight(), std::nullopt);
  // The next showing builds anew, even for the same screen.
  EXPECT_EQ(sizing.prepareContent(700), (PanelContentConfiguration{640, generation + 2}));
}

// The value 309.5 rounds up to 310, which equals the current height, and a measurement of 310 also
// matches. So neither one sets a size.
TEST_F(PanelSizeControllerTest, NeverSetsAnUnchangedSize) {
  const auto generation = built(700);
  panel.size = {400, 310};
  sizing.reportHeight(generation, 309.5);
  mainLoop.runDue();
  sizing.contentMeasured(310);
  EXPECT_TRUE(panel.sizesSet.empty());
}

// Measurement sets the size at once, with no main-loop turn. NaN and 0 are ignored, and 512.4 is
// capped at 368.
TEST_F(PanelSizeControllerTest, TheMeasuredHeightSizesNewContentAtOnce) {
  built(400);
  sizing.contentMeasured(kNaN);
  sizing.contentMeasured(0);
  EXPECT_TRUE(panel.sizesSet.empty());
  sizing.contentMeasured(512.4);
  EXPECT_THAT(panel.sizesSet, ElementsAre(PanelSize{400, 368}));
}

// The destroyed controller's task still runs, which is why one task is due, but it leaves the
// panel untouched.
TEST_F(PanelSizeControllerTest, AResizeQueuedByAControllerThatIsGoneDoesNothing) {
  {
    PanelSizeController shortLived{panel, mainLoop};
    const auto generation = shortLived.prepareContent(700)->generation;
    shortLived.reportHeight(generation, 200);
  }
  EXPECT_EQ(mainLoop.runDue(), 1);
  EXPECT_TRUE(panel.sizesSet.empty());
}

}  // namespace
}  // namespace stowmere::ui

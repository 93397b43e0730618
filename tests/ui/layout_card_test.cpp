// The expandable layout card, the reveal of its details, and the saving label's delayed
// indicator (on a main loop in virtual time).

#include <gtest/gtest.h>
#include <limits>

#include "platform/testing/manual_scheduler.h"
#include "ui/layout_disclosure.h"
#include "ui/saving_layout_label.h"

namespace stowmere::ui {
namespace {

using std::chrono::milliseconds;

// Details load on the first expansion and are kept while the card is expanded. Only leftScreen
// after a collapse drops them, so the collapse animation still has its content.
TEST(LayoutDisclosureCardTest, LoadsDetailsWhenExpandedAndDropsThemOnlyWhenCollapsedOffScreen) {
  LayoutDisclosureCard card;
  EXPECT_FALSE(card.detailsLoaded());
  card.leftScreen();
  EXPECT_FALSE(card.detailsLoaded());

  card.toggle();
  EXPECT_TRUE(card.isExpanded());
  EXPECT_TRUE(card.detailsLoaded());
  // The reveal progress is 1 as soon as toggle expands the card and 0 as soon as it collapses.
  EXPECT_EQ(card.revealProgress(), 1);
  card.leftScreen();
  EXPECT_TRUE(card.detailsLoaded()) << "an expanded card holds on to its details";

  card.toggle();
  EXPECT_FALSE(card.isExpanded());
  EXPECT_TRUE(card.detailsLoaded()) << "collapsing animates; the details stay until off screen";
  EXPECT_EQ(card.revealProgress(), 0);
  card.leftScreen();
  EXPECT_FALSE(card.detailsLoaded());
}

TEST(LayoutDisclosureCardTest, InitiallyExpandedCardsStartWithTheirDetails) {
  const LayoutDisclosureCard card(true);
  EXPECT_TRUE(card.isExpanded());
  EXPECT_TRUE(card.detailsLoaded());
}

TEST(LayoutDisclosureCardTest, AnimatesUnlessMotionIsReduced) {
  EXPECT_EQ(disclosureAnimationDuration(false), milliseconds(280));
  EXPECT_EQ(disclosureAnimationDuration(true), Duration::zero());
}

TEST(LayoutDetailsRevealTest, ShowsTheDetailsHeightInProportionToProgress) {
  const PanelSize details{380, 200};
  struct Case {
    std::optional<double> proposedWidth;
    std::optional<PanelSize> details;
    double progress;
    PanelSize size;
  };
  // Height is the details' height times progress, with progress clamped to 0 to 1 and NaN giving
  // 0. Without a proposed width, the details' width is used, e.g. width 380 and 200 × 0.25 = 50.
  // Missing details give zero height, and zero width too when no width is proposed.
  const std::vector<Case> cases = {
      {400, details, 1, {400, 200}},
      {400, details, 0.5, {400, 100}},
      {400, details, 1.3, {400, 200}},
      {400, details, 0, {400, 0}},
      {400, details, -0.2, {400, 0}},
      {400, details, std::numeric_limits<double>::quiet_NaN(), {400, 0}},
      {std::nullopt, details, 0.25, {380, 50}},
      {400, std::nullopt, 1, {400, 0}},
      {std::nullopt, std::nullopt, 1, {0, 0}},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(layoutDetailsRevealSize(row.proposedWidth, row.details, row.progress), row.size)
        << row.progress;
  }
}

class SavingLayoutLabelTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  ManualScheduler mainLoop{clock};
  int changes = 0;
  // Declared after mainLoop so the scheduler exists when the label is built. Each change
  // notification increments changes.
  SavingLayoutLabel label{mainLoop, [this] { ++changes; }};
};

TEST_F(SavingLayoutLabelTest, ShowsTheBusyLabelOrSavingLayout) {
  EXPECT_EQ(SavingLayoutLabel::text(std::string("Saving “Work”…")), "Saving “Work”…");
  EXPECT_EQ(SavingLayoutLabel::text(std::nullopt), "Saving layout…");
}

TEST_F(SavingLayoutLabelTest, ShowsTheIndicatorOnlyAfterThreeTenthsOfASecond) {
  // The indicator appears exactly 300 ms after shown() and notifies once. It never appears under
  // reduce motion.
  label.shown();
  mainLoop.advanceBy(milliseconds(299));
  EXPECT_FALSE(label.showsProgress());
  mainLoop.advanceBy(milliseconds(1));
  EXPECT_TRUE(label.showsProgress());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(label.showsIndicator(false));
  EXPECT_FALSE(label.showsIndicator(true)) << "never with reduce motion";
}

TEST_F(SavingLayoutLabelTest, AQuickSaveNeverShowsTheIndicator) {
  label.shown();
  mainLoop.advanceBy(milliseconds(200));
  // Hiding before 300 ms cancels the pending indicator, so no change is ever reported.
  label.hidden();
  mainLoop.advanceBy(milliseconds(500));
  EXPECT_FALSE(label.showsProgress());
  EXPECT_EQ(changes, 0);
}

TEST_F(SavingLayoutLabelTest, ALabelThatIsGoneLeavesNoTaskBehind) {
  {
    // Destroying a shown label must cancel its pending timer, so advancing past 300 ms afterwards
    // runs no callback.
    SavingLayoutLabel shortLived{mainLoop, [this] { ++changes; }};
    shortLived.shown();
  }
  mainLoop.advanceBy(milliseconds(500));
  EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace stowmere::ui

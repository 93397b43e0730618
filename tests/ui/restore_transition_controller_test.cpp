// The restore overlay's controller in virtual time, against a recording overlay: the delayed
// showing, the status reveal, the endings, cancel and Escape, and screens that change meanwhile.

#include "ui/panel/restore_transition_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/manual_scheduler.h"
#include "recording_overlay.h"

namespace stowmere::ui {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RecordingOverlay;

// Members are initialised in declaration order, so the clock, the scheduler that runs on it and
// the overlay all exist before the controller that takes the overlay and the scheduler. The
// controller's timers fire only when a test advances that scheduler.
class RestoreTransitionControllerTest : public ::testing::Test {
 protected:
  void begin(const std::string& name = "Work") {
    // Every cancel the controller reports bumps cancels, so a test can tell one call from two.
    controller.begin(name, [this] { ++cancels; });
  }
  // Runs every task on the scheduler that falls due within the next ms milliseconds of virtual
  // time.
  void advance(int ms) { mainLoop.advanceBy(milliseconds(ms)); }

  VirtualClock clock;
  ManualScheduler mainLoop{clock};
  RecordingOverlay overlay;
  RestoreTransitionController controller{overlay, mainLoop};
  int cancels = 0;
};

// 449 ms is one short of the 450 ms delay after which the panels appear, so a finish here must
// leave nothing ever to show.
TEST_F(RestoreTransitionControllerTest, AnApplyThatEndsWithinTheDelayShowsNothing) {
  begin();
  // A token exists from begin on, well before any panel is on screen.
  EXPECT_TRUE(controller.activeToken());
  advance(449);
  controller.finish(true, false);
  advance(2000);
  EXPECT_THAT(overlay.events, IsEmpty());
  EXPECT_EQ(controller.activeToken(), std::nullopt);
  EXPECT_EQ(controller.transitionState(), std::nullopt);
  // The delayed showing is taken off the scheduler, not left to fire and do nothing.
  EXPECT_EQ(mainLoop.pendingCount(), 0);
}

TEST_F(RestoreTransitionControllerTest, CoversEveryScreenAfterTheDelayFadingIn) {
  begin();
  advance(449);
  EXPECT_THAT(overlay.events, IsEmpty());
  // At 450 ms each connected display, 1 and then 2, gets its own panel, and each panel fades in
  // over 160 ms.
  advance(1);
  EXPECT_THAT(overlay.events, ElementsAre("open 1", "fade in 1 160", "open 2", "fade in 2 160"));
  // A panel takes the whole frame the overlay reports for its display, here 1440 by 900 at the
  // origin.
  EXPECT_EQ(overlay.windows.begin()->second.frame, (WindowFrame{0, 0, 1440, 900}));
  // While the transition runs, the panels take clicks rather than letting them through.
  EXPECT_FALSE(overlay.windows.begin()->second.clicksPassThrough);
  EXPECT_EQ(controller.panels().size(), 2u);
}

TEST_F(RestoreTransitionControllerTest, ShowsImmediatelyWhenAsked) {
  overlay.reducedMotion = true;
  // The second argument skips the 450 ms delay. With reducedMotion set on the overlay, the fades
  // take 0 ms instead of 160.
  controller.begin("Work", true, [] {});
  EXPECT_THAT(overlay.events, ElementsAre("open 1", "fade in 1 0", "open 2", "fade in 2 0"));
}

TEST_F(RestoreTransitionControllerTest, RevealsTheStatusLineOnlyAfterOneAndAHalfSeconds) {
  begin("Work");
  // The state reaches the overlay at begin, before any panel is open: not complete, status hidden,
  // and the status naming the layout in quotes.
  ASSERT_TRUE(overlay.shownState);
  EXPECT_EQ(*overlay.shownState,
            (RestoreTransitionState{false, false, "Preparing your layout…", "Applying “Work”…",
                                    "Applying layout", "Cancel"}));
  EXPECT_EQ(overlay.shownState->headline(), "Preparing your layout…");
  advance(1000);
  // At 1000 ms the status line is still hidden.
  EXPECT_FALSE(overlay.shownState->showsStatus) << "a 1 s transition has no status line";
  // A new status reaches the overlay at once, even while the line is hidden.
  controller.setStatus("Opening apps…");
  EXPECT_EQ(overlay.shownState->status, "Opening apps…");
  advance(500);
  // At 1500 ms in all, the status line is revealed.
  EXPECT_TRUE(overlay.shownState->showsStatus);
  EXPECT_EQ(controller.transitionState(), overlay.shownState);
}

TEST_F(RestoreTransitionControllerTest, SuccessSaysLayoutReadyLetsClicksThroughThenFades) {
  begin();
  advance(2000);
  overlay.events.clear();
  // A success marks the state complete, hides the status and lets clicks through every panel,
  // while transitionState already reports no transition.
  controller.finish(true, false);
  ASSERT_TRUE(overlay.shownState);
  EXPECT_TRUE(overlay.shownState->isComplete);
  EXPECT_FALSE(overlay.shownState->showsStatus);
  EXPECT_EQ(overlay.shownState->headline(), "Layout ready");
  for (const auto& [id, window] : overlay.windows) EXPECT_TRUE(window.clicksPassThrough);
  EXPECT_EQ(controller.transitionState(), std::nullopt);

  // After a success the panels stay for 220 ms, then fade over 180 ms and are closed when the fade
  // ends, 400 ms after finish.
  advance(219);
  EXPECT_THAT(overlay.events, IsEmpty());
  advance(1);
  EXPECT_THAT(overlay.events, ElementsAre("fade out 1 180", "fade out 2 180"));
  advance(180);
  EXPECT_THAT(overlay.windows, IsEmpty());
}

TEST_F(RestoreTransitionControllerTest, FailureFadesAtOnceAndAnAbandonedApplyVanishes) {
  begin();
  advance(500);
  overlay.events.clear();
  // A failure skips the 220 ms pause and fades straight away.
  controller.finish(false, false);
  EXPECT_FALSE(overlay.shownState->isComplete);
  EXPECT_THAT(overlay.events, ElementsAre("fade out 1 180", "fade out 2 180"));
  advance(180);
  EXPECT_THAT(overlay.windows, IsEmpty());

  begin();
  advance(500);
  overlay.events.clear();
  // The second argument marks the apply abandoned. The panels close at once without a fade and
  // nothing more is scheduled, although the first argument says it succeeded.
  controller.finish(true, true);
  EXPECT_FALSE(overlay.shownState->isComplete) << "an abandoned apply is not ready";
  EXPECT_THAT(overlay.events, ElementsAre("close 1", "close 2"));
  advance(1000);
  EXPECT_EQ(overlay.events.size(), 2u);
}

TEST_F(RestoreTransitionControllerTest, EscapeTwiceCancelsOnce) {
  begin();
  advance(500);
  overlay.events.clear();
  // The first Escape is taken and cancels the transition; the second finds no transition and is
  // refused.
  EXPECT_TRUE(controller.escapePressed());
  EXPECT_FALSE(controller.escapePressed());
  // A cancel after an Escape has already cancelled does not call the callback again.
  controller.cancel();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(controller.activeToken(), std::nullopt);
  EXPECT_FALSE(overlay.shownState->showsStatus);
  EXPECT_THAT(overlay.events, ElementsAre("fade out 1 180", "fade out 2 180"));
  // The model's later finish finds nothing left to do.
  controller.finish(false, false);
  advance(1000);
  EXPECT_THAT(overlay.windows, IsEmpty());
  // Four events: the two fade-outs and two more from the end of the fade. The late finish adds
  // none.
  EXPECT_EQ(overlay.events.size(), 4u);
}

TEST_F(RestoreTransitionControllerTest, EscapeTheApplicationSynthesisedIsNotTheUsers) {
  begin();
  // A key carrying kSynthesizedKeyEventMarker came from the application, so it is refused and
  // nothing is cancelled. Any other value, such as 12345, counts as the user's. The transition is
  // still within its delay here, and Escape cancels it all the same.
  EXPECT_FALSE(controller.escapePressed(kSynthesizedKeyEventMarker));
  EXPECT_EQ(cancels, 0);
  EXPECT_TRUE(controller.escapePressed(12345));
  EXPECT_EQ(cancels, 1);
}

TEST_F(RestoreTransitionControllerTest, EscapeOutsideATransitionIsLeftAlone) {
  // With no transition, or once one has finished, Escape is refused and the callback never runs.
  EXPECT_FALSE(controller.escapePressed());
  begin();
  controller.finish(true, false);
  EXPECT_FALSE(controller.escapePressed());
  EXPECT_EQ(cancels, 0);
}

TEST_F(RestoreTransitionControllerTest, CancelBeforeTheDelayShowsNothingEver) {
  begin();
  advance(200);
  // The cancel comes at 200 ms, before the 450 ms delay: the callback runs and the showing never
  // fires.
  controller.cancel();
  EXPECT_EQ(cancels, 1);
  advance(2000);
  EXPECT_THAT(overlay.events, IsEmpty());
}

TEST_F(RestoreTransitionControllerTest, ANewBeginReplacesTheTransitionAtOnce) {
  begin("Work");
  advance(500);
  const auto first = controller.activeToken();
  overlay.events.clear();
  // A begin over a shown transition closes its panels without a fade and takes a new token. The
  // new transition then waits its full 450 ms before opening.
  begin("Home");
  EXPECT_NE(controller.activeToken(), first);
  EXPECT_THAT(overlay.events, ElementsAre("close 1", "close 2"));
  EXPECT_EQ(overlay.shownState->status, "Applying “Home”…");
  advance(449);
  EXPECT_EQ(overlay.events.size(), 2u);
  advance(1);
  EXPECT_EQ(overlay.openDisplays(), (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(RestoreTransitionControllerTest, ABeginDuringTheSuccessPauseStopsTheFade) {
  begin("Work");
  advance(500);
  controller.finish(true, false);
  advance(100);
  // This begin comes 100 ms into the 220 ms success pause. The old fade would fall due 120 ms
  // later, inside the new transition's delay, unless begin removes it.
  begin("Home");
  overlay.events.clear();
  advance(449);
  EXPECT_THAT(overlay.events, IsEmpty()) << "the old dismissal must not fade anything";
  advance(1);
  EXPECT_EQ(overlay.windows.size(), 2u);
  EXPECT_FALSE(overlay.shownState->isComplete);
}

TEST_F(RestoreTransitionControllerTest, ScreensChangedMidTransitionGainAndLosePanels) {
  begin();
  advance(500);
  overlay.events.clear();
  // Display 2 was unplugged, display 1 changed resolution, display 3 was connected.
  overlay.connected = {{1, {0, 0, 1920, 1080}}, {3, {-1280, 0, 1280, 1024}}};
  controller.screensChanged();
  // Kept displays are moved, gone ones closed and new ones opened and faded in, in that order.
  EXPECT_THAT(overlay.events, ElementsAre("move 1", "close 2", "open 3", "fade in 3 160"));
  EXPECT_EQ(overlay.openDisplays(), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(overlay.windows.begin()->second.frame, (WindowFrame{0, 0, 1920, 1080}));

  // A failure fades every panel, including the one added for display 3.
  controller.finish(false, false);
  advance(180);
  EXPECT_THAT(overlay.windows, IsEmpty());
}

TEST_F(RestoreTransitionControllerTest, ScreenChangesOutsideAShownTransitionAreIgnored) {
  // Screen changes do nothing before begin, during the delay, or during the success pause,
  // although the panels are still up in that pause.
  controller.screensChanged();
  begin();
  controller.screensChanged();  // armed: nothing on screen yet
  EXPECT_THAT(overlay.events, IsEmpty());
  advance(500);
  controller.finish(true, false);
  overlay.events.clear();
  // Drops the last connected display.
  overlay.connected.pop_back();
  controller.screensChanged();
  EXPECT_THAT(overlay.events, IsEmpty());
}

TEST_F(RestoreTransitionControllerTest, AControllerThatIsGoneLeavesNoWindowBehind) {
  {
    // It shares the fixture's overlay and scheduler, so its windows and timers are the ones
    // checked after it goes.
    RestoreTransitionController shortLived{overlay, mainLoop};
    shortLived.begin("Work", true, [] {});
    shortLived.finish(false, false);  // fading out
    // This begin replaces a transition that is still fading out.
    shortLived.begin("Home", true, [] {});
  }
  // Destroying the controller closes its panels at once, and no timer it left reopens or fades
  // anything later.
  EXPECT_THAT(overlay.windows, IsEmpty());
  advance(1000);
  EXPECT_THAT(overlay.windows, IsEmpty());
}

}  // namespace
}  // namespace stowmere::ui

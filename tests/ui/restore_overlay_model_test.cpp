// The overlay controller driven by the application model, as the panel app wires them: an apply
// on the in-memory demo desktop shows it, Escape stops the apply through the model, and the
// model's end of the apply ends the overlay.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_model_harness.h"
#include "recording_overlay.h"
#include "ui/panel/restore_transition_controller.h"

namespace stowmere::ui {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RestoreOverlayModelTest : public ::testing::Test {
 protected:
  RestoreOverlayModelTest() {
    harness.transitionUnderTest = &controller;
    harness.start();
    harness.save("Work");
    harness.edit([](World& world) { userShuffle(world, 7); });
  }

  const AppModelState& state() const { return harness.model->state(); }
  void applyWork() {
    harness.model->applyProfile(harness.profile("Work"));
    harness.scheduler.runDue();  // the model begins the overlay on the main loop
  }

  ::stowmere::testing::ModelHarness harness;
  testing::RecordingOverlay overlay;
  RestoreTransitionController controller{overlay, harness.scheduler};
};

TEST_F(RestoreOverlayModelTest, AQuickApplyShowsNoOverlay) {
  applyWork();
  EXPECT_TRUE(controller.activeToken());
  harness.settle();
  EXPECT_EQ(state().notice, ::stowmere::testing::success("“Work” was applied."));
  harness.scheduler.advanceBy(milliseconds(2000));
  EXPECT_THAT(overlay.events, IsEmpty());
  EXPECT_EQ(controller.activeToken(), std::nullopt);
}

TEST_F(RestoreOverlayModelTest, ALongApplyShowsTheOverlayThenLayoutReady) {
  applyWork();
  harness.scheduler.advanceBy(milliseconds(450));  // the windows are still being moved
  EXPECT_EQ(overlay.openDisplays(), (std::vector<std::uint32_t>{1, 2}));
  harness.settle();
  ASSERT_TRUE(overlay.shownState);
  EXPECT_EQ(overlay.shownState->status, "Moving windows into place…");
  EXPECT_TRUE(overlay.shownState->isComplete);
  for (const auto& [id, window] : overlay.windows) EXPECT_TRUE(window.clicksPassThrough);
  harness.scheduler.advanceBy(milliseconds(400));
  EXPECT_THAT(overlay.windows, IsEmpty());
}

TEST_F(RestoreOverlayModelTest, EscapeStopsTheApplyOnce) {
  applyWork();
  harness.scheduler.advanceBy(milliseconds(500));
  overlay.events.clear();
  EXPECT_TRUE(controller.escapePressed());
  EXPECT_FALSE(controller.escapePressed());
  EXPECT_EQ(state().busyLabel, "Stopping layout…");
  ASSERT_TRUE(harness.model->activeRestoreCancellation());
  EXPECT_TRUE(harness.model->activeRestoreCancellation()->isCancelled());

  harness.settle();
  EXPECT_FALSE(state().isBusy);
  EXPECT_EQ(state().notice,
            ::stowmere::testing::info("The layout was stopped before it finished."));
  harness.scheduler.advanceBy(milliseconds(400));
  EXPECT_THAT(overlay.events,
              ElementsAre("fade out 1 180", "fade out 2 180", "close 1", "close 2"));
}

}  // namespace
}  // namespace stowmere::ui

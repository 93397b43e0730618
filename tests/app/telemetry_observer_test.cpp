// What one apply reports, from its start to each way it can end.

#include "app/telemetry_observer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/testing/recording_fakes.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using Value = ProductTelemetryValue;

// A profile named Work over two displays, A and B, each with two Desktops; display_count is taken
// from its displays.
StowmereProfile twoDisplayLayout() {
  StowmereProfile profile;
  profile.name = "Work";
  for (const char* uuid : {"A", "B"}) {
    DisplayLayout display;
    display.uuid = uuid;
    display.normalSpaceCount = 2;
    profile.displayLayouts.push_back(display);
  }
  return profile;
}

// Each test starts its applies at the default MonotonicTime and reads what the observer sent from
// the recording fake.
class ApplyTelemetryTest : public ::testing::Test {
 protected:
  testing::RecordingTelemetry recording;
  TelemetryObserver observer{recording};
  MonotonicTime start{};
};

TEST_F(ApplyTelemetryTest, TheStartNamesTheModeAndRecordsTheOperationStep) {
  // The second argument true marks the apply as automatic; false gives "manual".
  observer.applyStarted(twoDisplayLayout(), true, start);
  ASSERT_THAT(recording.eventNames(), ::testing::ElementsAre("layout_apply_started"));
  EXPECT_EQ(recording.events[0].properties.at("mode"), Value(std::string("automatic")));
  EXPECT_EQ(recording.events[0].properties.at("display_count"), Value(std::int64_t{2}));
  EXPECT_THAT(recording.steps, ::testing::ElementsAre("apply_layout"));
}

TEST_F(ApplyTelemetryTest, EachEndCarriesTheDurationAndThePhases) {
  // applyStarted returns a handle for this one apply, and its later calls are measured against the
  // start time given here.
  auto apply = observer.applyStarted(twoDisplayLayout(), false, start);
  apply->phaseBegan(RestoreProgress::Phase::spaces, start);
  apply->phaseBegan(RestoreProgress::Phase::windows, start + 300ms);
  // Durations come from the start and the phase boundaries: spaces from 0 to 300 ms gives a
  // desktop phase of 300, windows from 300 ms to the cancel at 1000 ms gives 700, and the whole
  // apply 1000.
  apply->cancelled(start + 1000ms);
  const auto* cancelled = recording.lastEvent("layout_apply_cancelled");
  ASSERT_NE(cancelled, nullptr);
  EXPECT_EQ(cancelled->properties.at("mode"), Value(std::string("manual")));
  EXPECT_EQ(cancelled->properties.at("duration_ms"), Value(std::int64_t{1000}));
  EXPECT_EQ(cancelled->properties.at("desktop_phase_duration_ms"), Value(std::int64_t{300}));
  EXPECT_EQ(cancelled->properties.at("window_phase_duration_ms"), Value(std::int64_t{700}));
}

// completed returns the support code only when it also records an error; a report with nothing
// skipped returns none and records no error.
TEST_F(ApplyTelemetryTest, OnlyAPartialApplyIsReportedAsAnError) {
  recording.supportCode = "PK-123456";
  RestoreReport complete;
  complete.restored = 4;
  EXPECT_EQ(observer.applyStarted(twoDisplayLayout(), false, start)->completed(complete, start),
            std::nullopt);
  EXPECT_TRUE(recording.errors.empty());
  EXPECT_EQ(recording.lastEvent("layout_apply_completed")->properties.at("status"),
            Value(std::string("success")));

  RestoreReport partial = complete;
  // One skipped item is enough to make the apply partial.
  partial.skipped = 1;
  EXPECT_EQ(observer.applyStarted(twoDisplayLayout(), false, start)->completed(partial, start),
            "PK-123456");
  ASSERT_EQ(recording.errors.size(), 1u);
  EXPECT_EQ(recording.errors[0].code, "restore_partially_failed");
  EXPECT_EQ(recording.errors[0].properties.at("skipped_count"), Value(std::int64_t{1}));
  EXPECT_EQ(recording.lastEvent("layout_apply_completed")->properties.at("status"),
            Value(std::string("partial")));
}

// failed records the exception as an error under the "apply_layout" operation with the time since
// the start, and returns the recording's support code.
TEST_F(ApplyTelemetryTest, AFailureIsReportedWithTheApplyOperation) {
  recording.supportCode = "PK-654321";
  const auto code =
      observer.applyStarted(twoDisplayLayout(), false, start)
          ->failed(std::make_exception_ptr(StowmereError::spaceCreationTimedOut(2)), start + 5ms);
  EXPECT_EQ(code, "PK-654321");
  ASSERT_EQ(recording.errors.size(), 1u);
  EXPECT_EQ(recording.errors[0].operation, "apply_layout");
  EXPECT_EQ(recording.errors[0].properties.at("duration_ms"), Value(std::int64_t{5}));
}

}  // namespace
}  // namespace stowmere

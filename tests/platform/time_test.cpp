/*
 * Checks the conversion from seconds to durations and the virtual-time doubles: a clock that only
 * moves when told, a scheduler that runs posted tasks only as it is advanced, and a background
 * runner that defers work and hands outcomes back through that scheduler. Nothing runs on its own;
 * each test drives time or queues explicitly and then inspects what ran.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "platform/background_runner.h"
#include "platform/testing/manual_background_runner.h"
#include "platform/testing/manual_scheduler.h"
#include "platform/testing/virtual_clock.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

TEST(DurationFromSecondsTest, ClampsNegativesAndNaNAndSaturates) {
  EXPECT_EQ(durationFromSeconds(1.5), 1500ms);
  // 0.1 is not exact in binary, yet the conversion must land on exactly 100 ms.
  EXPECT_EQ(durationFromSeconds(0.1), 100ms);
  EXPECT_EQ(durationFromSeconds(-3), Duration::zero());
  EXPECT_EQ(durationFromSeconds(std::numeric_limits<double>::quiet_NaN()), Duration::zero());
  // Infinity saturates at `Duration::max()` rather than overflowing.
  EXPECT_EQ(durationFromSeconds(std::numeric_limits<double>::infinity()), Duration::max());
}

TEST(VirtualClockTest, SleepAdvancesBothClocksAtOnce) {
  VirtualClock clock;
  const auto start = clock.now();
  const auto wallStart = clock.wallTime();
  clock.sleep(8s);
  clock.advance(2s);
  EXPECT_EQ(clock.now() - start, 10s);
  EXPECT_EQ(clock.wallTime() - wallStart, 10s);
  // Only sleeping counts as slept: 8 s of the 10 s, since `advance` moves both clocks without it.
  EXPECT_EQ(clock.slept(), 8s);
  clock.advanceTo(start);  // never backwards
  EXPECT_EQ(clock.now() - start, 10s);
}

class ManualSchedulerTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  ManualScheduler scheduler{clock};
  std::vector<std::string> ran;
  MonotonicTime start = clock.now();

  // Records the name with the milliseconds since `start`, e.g. "early@1000".
  Scheduler::Task note(std::string name) {
    return
        [this, name] { ran.push_back(name + "@" + std::to_string((clock.now() - start) / 1ms)); };
  }
};

TEST_F(ManualSchedulerTest, RunsTasksInDueOrderAtTheirOwnTimes) {
  scheduler.postAfter(3s, note("late"));
  scheduler.postAfter(1s, note("early"));
  scheduler.post(note("now"));
  scheduler.postAfter(1s, note("early-second"));

  // Returns how many tasks ran: the two 1 s tasks run in posting order, and the 3 s task stays
  // pending.
  EXPECT_EQ(scheduler.advanceBy(2s), 3);
  EXPECT_THAT(ran, ElementsAre("now@0", "early@1000", "early-second@1000"));
  EXPECT_EQ(clock.now() - start, 2s);
  EXPECT_EQ(scheduler.pendingCount(), 1);
}

TEST_F(ManualSchedulerTest, CancelledTasksNeverRunAndTasksPostedByTasksRunWhenDue) {
  auto handle = scheduler.postAfter(1s, note("cancelled"));
  scheduler.post([this] {
    ran.push_back("outer");
    // Posted while `advanceBy` runs, the inner task still runs in the same advance, at 500 ms
    // rather than at 1000.
    scheduler.postAfter(500ms, note("inner"));
  });
  handle.cancel();
  // The cancelled task no longer counts as pending; only the outer post does.
  EXPECT_EQ(scheduler.pendingCount(), 1);

  scheduler.advanceBy(1s);
  EXPECT_THAT(ran, ElementsAre("outer", "inner@500"));
}

TEST_F(ManualSchedulerTest, RunDueLeavesFutureTasksAlone) {
  scheduler.postAfter(1ms, note("future"));
  // `runDue` runs only tasks already due and does not move the clock.
  EXPECT_EQ(scheduler.runDue(), 0);
  EXPECT_TRUE(ran.empty());
}

TEST(ManualBackgroundRunnerTest, HandsResultsAndFailuresBackThroughTheMainLoop) {
  VirtualClock clock;
  ManualScheduler mainLoop(clock);
  ManualBackgroundRunner runner(mainLoop);
  std::vector<std::string> seen;

  runInBackground<int>(
      runner, [] { return 42; },
      [&](Outcome<int> outcome) { seen.push_back(std::to_string(outcome.get())); });
  runInBackground<int>(
      runner, []() -> int { throw std::runtime_error("broken"); },
      [&](Outcome<int> outcome) {
        try {
          outcome.get();
        } catch (const std::runtime_error& error) {
          seen.push_back(error.what());
        }
      });
  EXPECT_EQ(runner.pendingCount(), 2);
  runner.runAll();
  // `runAll` runs the work, but each outcome is posted to the main loop, where `runDue` delivers
  // them in order; the failure is rethrown by `get`.
  EXPECT_TRUE(seen.empty()) << "results arrive only on the main loop";
  mainLoop.runDue();
  EXPECT_THAT(seen, ElementsAre("42", "broken"));
}

}  // namespace
}  // namespace stowmere

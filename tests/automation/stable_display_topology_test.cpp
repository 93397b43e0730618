/*
 * Drives waitForStableDisplayTopology on a virtual clock and main loop to pin down when and how it
 * ends. A fixture starts each wait and records how often its completion ran, the virtual time it
 * ran at, and the outcome. Readers come either from the fake window system or from scripted
 * reading sequences. The expected times fit a sample every 220 ms from 0 ms: three equal readings
 * settle the wait, and a change or a failed read restarts the count. A display without its screen
 * makes it give up, and staleness or a cancelled handle ends it as cancelled.
 */
#include "automation/stable_display_topology.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "virtual_main_loop.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/testing/fake_window_system.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;

// All frames of the single display share the given width, so readings of equal width compare equal
// and a width change is a topology change.
DisplayTopologyReading readingWithWidth(double width) {
  DisplayTopologyDisplay display;
  display.uuid = "A";
  display.coreGraphicsFrame = display.screenFrame = display.visibleFrame = {0, 0, width, 900};
  display.backingScaleFactor = 2;
  display.isMain = true;
  display.normalSpaceCount = 1;
  return {{display}, {"A"}};
}

// One wait on virtual time: what it ended with and when, in milliseconds since it started.
class StabilizationTest : public ::testing::Test, protected VirtualMainLoop {
 protected:
  // The staleness callback reads current, and the completion records the call count, virtual end
  // time and outcome. The returned handle lets a test cancel the wait.
  TaskHandle wait(TopologyReader read) {
    return waitForStableDisplayTopology(
        mainLoop, clock, std::move(read), [this] { return current; },
        [this](Outcome<DisplayTopologyReading> outcome) {
          ++doneCalls;
          endedAt = elapsed();
          result.emplace(std::move(outcome));
        });
  }
  // Readings in turn; the last one repeats.
  TaskHandle waitFor(std::vector<std::function<DisplayTopologyReading()>> readings) {
    // The index is clamped to the last entry, so once the list runs out its last reading repeats.
    // next lives in the mutable capture, so each call advances it.
    return wait([readings = std::move(readings), next = std::size_t{0}]() mutable {
      const auto& read = readings[std::min(next++, readings.size() - 1)];
      return read();
    });
  }
  // True only when the wait failed with an exception of type Error; no result, a success or any
  // other exception gives false.
  template <typename Error>
  bool endedWith() const {
    if (!result || result->succeeded()) return false;
    try {
      std::rethrow_exception(result->error());
    } catch (const Error&) {
      return true;
    } catch (...) {
      return false;
    }
  }

  // Given to the wait as its still-current check; setting it false makes the wait stale.
  bool current = true;
  int doneCalls = 0;
  // -1 marks that the completion hasn't run yet.
  std::chrono::milliseconds endedAt{-1};
  std::optional<Outcome<DisplayTopologyReading>> result;
};

std::function<DisplayTopologyReading()> width(double value) {
  return [value] { return readingWithWidth(value); };
}

TEST_F(StabilizationTest, ASteadyWorldSettlesWithTheThirdEqualReading) {
  FakeWindowSystem fake(demoWorld(), clock);
  wait([&] { return readDisplayTopology(fake.windowSystem(), fake.screens()); });
  EXPECT_EQ(doneCalls, 0);  // never from within the call

  // At 439 ms the third sample, due at 440 ms, hasn't happened. After the long advance, the end
  // time shows the wait finished exactly at that sample.
  mainLoop.advanceBy(439ms);
  EXPECT_FALSE(result.has_value());
  mainLoop.advanceBy(10s);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(endedAt, 440ms);
  EXPECT_EQ(doneCalls, 1);
  EXPECT_EQ(result->get().displays.size(), 2U);
}

TEST_F(StabilizationTest, AChangedReadingStartsTheCountAgain) {
  // 1440 at 0 ms, then 1920 from 220 ms on: the count restarts at 220 ms and reaches three equal
  // readings at 660 ms.
  waitFor({width(1440), width(1920)});
  mainLoop.advanceBy(10s);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(endedAt, 660ms);
  EXPECT_EQ(result->get(), readingWithWidth(1920));
}

TEST_F(StabilizationTest, AFailedReadingCountsAsInvalid) {
  // The throw at 220 ms breaks the run like a change, so three equal 1440 readings come at 440,
  // 660 and 880 ms.
  waitFor({width(1440), []() -> DisplayTopologyReading { throw std::runtime_error("busy"); },
           width(1440)});
  mainLoop.advanceBy(10s);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(endedAt, 880ms);
  EXPECT_EQ(result->get(), readingWithWidth(1440));
}

TEST_F(StabilizationTest, GivesUpWhenADisplayNeverGetsItsScreen) {
  // Clearing screenUUIDs leaves the display without its screen on every sample, so the reading
  // never becomes usable.
  waitFor({[] {
    auto reading = readingWithWidth(1440);
    reading.screenUUIDs.clear();
    return reading;
  }});
  mainLoop.advanceBy(8s);
  EXPECT_FALSE(result.has_value());
  mainLoop.advanceBy(1s);
  ASSERT_TRUE(endedWith<DisplayTopologyStabilizationError>());
  // The wait gave up after 8 s but before 8220 ms. It ran its completion once and left nothing
  // scheduled on the loop.
  EXPECT_LT(endedAt, 8220ms);
  EXPECT_EQ(doneCalls, 1);
  EXPECT_EQ(mainLoop.pendingCount(), 0);
  try {
    std::rethrow_exception(result->error());
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.errorDescription(),
              "Waiting for the display connection to finish. Stowmere will try again shortly.");
  }
}

TEST_F(StabilizationTest, EndsCancelledWhenANewerChangeMadeItStale) {
  // The wait is stale from the start, so it ends cancelled at the first sample, 0 ms.
  current = false;
  waitFor({width(1440)});
  mainLoop.advanceBy(10s);
  EXPECT_TRUE(endedWith<DisplayTopologyWaitCancelled>());
  EXPECT_EQ(endedAt, 0ms);
  EXPECT_EQ(doneCalls, 1);
}

TEST_F(StabilizationTest, EndsCancelledAtTheNextSampleAfterTheHandleIsCancelled) {
  const auto handle = waitFor({width(1440)});
  mainLoop.advanceBy(300ms);
  // Cancelling at 300 ms doesn't end the wait at once; it ends at the next sample, 440 ms.
  handle.cancel();
  mainLoop.advanceBy(10s);
  EXPECT_TRUE(endedWith<DisplayTopologyWaitCancelled>());
  EXPECT_EQ(endedAt, 440ms);
  EXPECT_EQ(doneCalls, 1);
}

}  // namespace
}  // namespace stowmere::testing

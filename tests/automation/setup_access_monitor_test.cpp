/*
 * Drives the setup access monitor on virtual time with a refresh callback that counts its calls
 * and reports the setup complete once it has run more than completeAfter times. Per the tests,
 * start refreshes at once and then polls every second while the setup is incomplete, up to sixty
 * polls; an activity notification or restartPolling refreshes at once and restarts polling only if
 * it had stopped; destruction stops the notifier and the polling.
 */
#include "automation/setup_access_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "virtual_main_loop.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;

// The setup is complete once `completeAfter` refreshes have seen it incomplete.
class SetupAccessMonitorTest : public ::testing::Test, protected VirtualMainLoop {
 protected:
  FakeNotifier<ApplicationActivityNotifying> activity;
  int refreshes = 0;
  int completeAfter = 0;
  std::unique_ptr<SetupAccessMonitor> monitor =
      std::make_unique<SetupAccessMonitor>(&activity, mainLoop, [this] {
        ++refreshes;
        return refreshes > completeAfter;
      });
};

TEST_F(SetupAccessMonitorTest, CompleteSetupIsCheckedOnceWithoutPolling) {
  monitor->start();
  mainLoop.advanceBy(10s);
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(monitor->isPolling());
}

// Refreshes at 0, 1 and 2 s see the setup incomplete; the fourth, at 3 s, finds it complete and
// polling stops.
TEST_F(SetupAccessMonitorTest, PollsEverySecondUntilTheSetupIsComplete) {
  completeAfter = 3;
  monitor->start();
  EXPECT_TRUE(monitor->isPolling());
  mainLoop.advanceBy(2s);
  EXPECT_EQ(refreshes, 3);
  mainLoop.advanceBy(1s);
  EXPECT_EQ(refreshes, 4);
  EXPECT_FALSE(monitor->isPolling());
  mainLoop.advanceBy(10s);
  EXPECT_EQ(refreshes, 4);
}

// One refresh at start plus sixty polls makes 61, and a trigger after polling has stopped starts a
// full new round, another 61.
TEST_F(SetupAccessMonitorTest, StopsAfterSixtyAttemptsUntilTheNextTrigger) {
  completeAfter = 1000;
  monitor->start();
  mainLoop.advanceBy(5min);
  EXPECT_EQ(refreshes, 61);
  EXPECT_FALSE(monitor->isPolling());

  activity.handler();
  EXPECT_TRUE(monitor->isPolling());
  mainLoop.advanceBy(5min);
  EXPECT_EQ(refreshes, 122);
}

TEST_F(SetupAccessMonitorTest, ATriggerWhilePollingChecksButDoesNotRestartTheCount) {
  completeAfter = 1000;
  monitor->start();
  mainLoop.advanceBy(30s);
  monitor->restartPolling();
  // Thirty-one refreshes from 0 to 30 s, plus the one the trigger makes at once.
  EXPECT_EQ(refreshes, 32);
  // Still 60 polls from the start, not 60 from the trigger.
  mainLoop.advanceBy(5min);
  // One at start, sixty polls and the trigger's one.
  EXPECT_EQ(refreshes, 62);
}

TEST_F(SetupAccessMonitorTest, ATriggerThatFindsTheSetupCompleteEndsPolling) {
  completeAfter = 5;
  monitor->start();
  mainLoop.advanceBy(2s);  // three refreshes, all incomplete
  completeAfter = 0;
  activity.handler();
  EXPECT_FALSE(monitor->isPolling());
  mainLoop.advanceBy(1min);
  EXPECT_EQ(refreshes, 4);
}

TEST_F(SetupAccessMonitorTest, DestructionStopsListeningAndPolling) {
  completeAfter = 1000;
  monitor->start();
  monitor.reset();
  mainLoop.advanceBy(1min);
  EXPECT_TRUE(activity.stopped);
  // Only the refresh made by start ran.
  EXPECT_EQ(refreshes, 1);
}

}  // namespace
}  // namespace stowmere::testing

/*
 * Drives the display topology monitor on a virtual main loop and records the virtual time of each
 * check. The tests show a 300 ms debounce after the last notification, retries every 250 ms while
 * the check asks for another, at most twelve of them, and a new notification resetting both. An
 * activity callback returning false suppresses checks, and destroying the monitor stops its
 * notifier and drops what is pending.
 */
#include "automation/display_topology_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "virtual_main_loop.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A monitor on virtual time that records when its checks ran, in milliseconds since the start.
class DisplayTopologyMonitorTest : public ::testing::Test, protected VirtualMainLoop {
 protected:
  // The activity and check callbacks read the fixture's fields, so a test sets activity and
  // checkAgain before the checks run.
  std::unique_ptr<DisplayTopologyMonitor> makeMonitor(DisplayChangeNotifying* source) {
    return std::make_unique<DisplayTopologyMonitor>(
        source, mainLoop, DisplayTopologyMonitor::Timing{}, [this] { return activity; },
        [this] {
          checks.push_back(elapsed().count());
          return checkAgain;
        });
  }

  FakeNotifier<DisplayChangeNotifying> notifier;
  bool activity = true;
  bool checkAgain = false;
  std::vector<std::int64_t> checks;
};

// Notifications at 0, 100, 200, 300 and 400 ms each restart the wait, so the single check comes
// 300 ms after the last one, at 700 ms.
TEST_F(DisplayTopologyMonitorTest, ABurstOfNotificationsGivesOneCheckAfterTheLast) {
  auto monitor = makeMonitor(&notifier);
  monitor->start(false);
  for (int i = 0; i < 5; ++i) {
    notifier.handler();
    mainLoop.advanceBy(100ms);
  }
  mainLoop.advanceBy(2s);
  EXPECT_THAT(checks, ElementsAre(700));
}

// Checks at 300 ms and then at 550, 800 and so on up to 3300 ms: one check and twelve retries 250
// ms apart, after which nothing is left scheduled.
TEST_F(DisplayTopologyMonitorTest, AsksAgainEveryRetryAtMostTwelveTimes) {
  checkAgain = true;
  auto monitor = makeMonitor(&notifier);
  monitor->start(false);
  notifier.handler();
  mainLoop.advanceBy(10s);

  std::vector<std::int64_t> expected = {300};
  for (int retry = 1; retry <= 12; ++retry) expected.push_back(300 + 250 * retry);
  EXPECT_EQ(checks, expected);
  EXPECT_EQ(mainLoop.pendingCount(), 0);
}

TEST_F(DisplayTopologyMonitorTest, ANewNotificationStartsTheRetriesOver) {
  checkAgain = true;
  auto monitor = makeMonitor(&notifier);
  monitor->start(false);
  notifier.handler();
  mainLoop.advanceBy(1s);  // the check at 300 ms and retries at 550 and 800 ms
  EXPECT_EQ(monitor->retryAttempt(), 3);

  notifier.handler();
  EXPECT_EQ(monitor->retryAttempt(), 0);
  checks.clear();
  mainLoop.advanceBy(10s);
  // The first check after the new notification and its twelve retries, thirteen in all.
  ASSERT_EQ(checks.size(), 13U);
  // The retry due at 1050 ms was superseded: the next check comes a debounce after 1000 ms.
  EXPECT_EQ(checks.front(), 1300);
}

TEST_F(DisplayTopologyMonitorTest, ChecksNothingWhenTheActivityHandlerDeclines) {
  activity = false;
  auto monitor = makeMonitor(&notifier);
  monitor->start(false);
  notifier.handler();
  mainLoop.advanceBy(5s);
  EXPECT_THAT(checks, IsEmpty());
}

// With no notifier only start(true) can ask for a check, and it too comes 300 ms later.
TEST_F(DisplayTopologyMonitorTest, WithoutANotifierRunsOnlyTheCheckStartAsksFor) {
  auto monitor = makeMonitor(nullptr);
  monitor->start(true);
  monitor->start(true);  // already started: no second check
  mainLoop.advanceBy(5s);
  EXPECT_THAT(checks, ElementsAre(300));
}

TEST_F(DisplayTopologyMonitorTest, DestroyingStopsListeningAndDropsThePendingCheck) {
  auto monitor = makeMonitor(&notifier);
  monitor->start(false);
  notifier.handler();
  monitor.reset();
  mainLoop.advanceBy(5s);
  EXPECT_TRUE(notifier.stopped);
  EXPECT_THAT(checks, IsEmpty());
}

}  // namespace
}  // namespace stowmere::testing

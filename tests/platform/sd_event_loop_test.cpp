// The real main loop and worker thread. These run in real time (briefly), so they are labelled
// as integration tests and kept out of the virtual-time unit suite.

#include "platform/linux/sd_event_loop.h"

#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/background_runner.h"
#include "platform/posix/thread_background_runner.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

TEST(SdEventLoopTest, RunsPostedTasksInOrderSkipsCancelledOnesAndQuits) {
  SdEventLoop loop;
  std::vector<std::string> ran;
  loop.postAfter(20ms, [&] {
    ran.push_back("timer");
    loop.quit();
  });
  auto cancelled = loop.postAfter(1ms, [&] { ran.push_back("cancelled"); });
  loop.post([&] { ran.push_back("first"); });
  loop.post([&] { ran.push_back("second"); });
  cancelled.cancel();
  loop.run();
  EXPECT_THAT(ran, ElementsAre("first", "second", "timer"));
}

TEST(SdEventLoopTest, WakesForFileDescriptorsAndPostsFromOtherThreads) {
  SdEventLoop loop;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string received;
  loop.watch(fds[0], POLLIN, [&](short) {
    char buffer[16];
    const auto n = ::read(fds[0], buffer, sizeof buffer);
    received.append(buffer, static_cast<std::size_t>(n));
    loop.unwatch(fds[0]);
    std::thread([&loop] { loop.post([&loop] { loop.quit(); }); }).detach();
  });
  std::thread writer([&] { ASSERT_EQ(::write(fds[1], "ping", 4), 4); });
  loop.run();
  writer.join();
  EXPECT_EQ(received, "ping");
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(SdEventLoopTest, DeliversWatchedSignalsOnTheLoop) {
  SdEventLoop loop;
  std::vector<int> received;
  loop.watchSignals({SIGUSR1, SIGUSR2}, [&](int signal) {
    received.push_back(signal);
    if (received.size() == 2) loop.quit();
  });
  // Blocked now, so they wait for the loop instead of ending the process.
  ::raise(SIGUSR2);
  ::raise(SIGUSR1);
  loop.run();
  EXPECT_THAT(received, ::testing::UnorderedElementsAre(SIGUSR1, SIGUSR2));
}

// A failing task must not unwind through sd-event: `run` ends with its exception, and the tasks
// after it run on the next `run`.
TEST(SdEventLoopTest, ATaskThatThrowsEndsRunAndTheRestRunNextTime) {
  SdEventLoop loop;
  std::vector<std::string> ran;
  loop.post([] { throw std::runtime_error("task failed"); });
  loop.post([&] {
    ran.push_back("after");
    loop.quit();
  });
  EXPECT_THROW(loop.run(), std::runtime_error);
  EXPECT_TRUE(ran.empty());
  loop.run();
  EXPECT_THAT(ran, ElementsAre("after"));
}

// Driven from outside: the descriptor says when something is ready, and a round never waits.
TEST(SdEventLoopTest, RunReadyRunsOnlyWhatIsReadyAndTheDescriptorWakesForTimers) {
  SdEventLoop loop;
  std::vector<std::string> ran;
  const auto readableWithin = [&loop](int milliseconds) {
    pollfd descriptor{loop.descriptor(), POLLIN, 0};
    return ::poll(&descriptor, 1, milliseconds) == 1;
  };
  loop.postAfter(30ms, [&] { ran.push_back("timer"); });
  loop.post([&] { ran.push_back("posted"); });
  EXPECT_TRUE(readableWithin(0));
  while (loop.runReady()) {
  }
  EXPECT_THAT(ran, ElementsAre("posted"));
  // The timer is armed: the descriptor wakes a host that waits on it.
  EXPECT_TRUE(readableWithin(2000));
  while (loop.runReady()) {
  }
  EXPECT_THAT(ran, ElementsAre("posted", "timer"));
  EXPECT_FALSE(readableWithin(50));
  EXPECT_FALSE(loop.runReady());

  loop.post([] { throw std::runtime_error("task failed"); });
  EXPECT_THROW(
      {
        while (loop.runReady()) {
        }
      },
      std::runtime_error);
}

TEST(ThreadBackgroundRunnerTest, RunsWorkOffTheLoopAndHandsTheResultBack) {
  SdEventLoop loop;
  ThreadBackgroundRunner runner(loop);
  const auto mainThread = std::this_thread::get_id();
  std::thread::id workerThread, resultThread;
  int result = 0;
  runInBackground<int>(
      runner,
      [&] {
        workerThread = std::this_thread::get_id();
        return 7;
      },
      [&](Outcome<int> outcome) {
        resultThread = std::this_thread::get_id();
        result = outcome.get();
        loop.quit();
      });
  loop.run();
  EXPECT_EQ(result, 7);
  EXPECT_NE(workerThread, mainThread);
  EXPECT_EQ(resultThread, mainThread);
}

}  // namespace
}  // namespace stowmere

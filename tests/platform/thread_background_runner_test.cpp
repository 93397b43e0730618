// The worker thread on a real main loop (the poll(2) one, which every system has). This runs in
// real time (briefly), so it is labelled as an integration test and kept out of the virtual-time
// unit suite. The loops' own contract is checked on each loop in poll_event_loop_test.cpp.

#include "platform/posix/thread_background_runner.h"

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
#include "platform/posix/poll_event_loop.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

TEST(ThreadBackgroundRunnerTest, RunsWorkOffTheLoopAndHandsTheResultBack) {
  PollEventLoop loop;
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

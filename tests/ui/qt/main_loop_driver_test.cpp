// Each main loop driven from Qt's event loop, in real time (briefly): integration tests, like
// the loops' own.

#include "ui/qt/main_loop_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "support/main_loops.h"

namespace stowmere::qt {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

template <typename Loop>
class MainLoopDriverTest : public ::testing::Test {
 protected:
  // Runs Qt's loop until something quits it; a loop that is still running after five seconds is
  // a failure (the driven loop never ran what it was given).
  void exec() {
    bool timedOut = false;
    QTimer::singleShot(5s, &app_, [&] {
      timedOut = true;
      QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_FALSE(timedOut) << "Qt's loop was not quit in time";
  }

  int argc_ = 1;
  char name_[16] = "driver_test";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
  Loop loop_;
};
TYPED_TEST_SUITE(MainLoopDriverTest, stowmere::testing::MainLoops,
                 stowmere::testing::MainLoopNames);

TYPED_TEST(MainLoopDriverTest, RunsTasksTimersDescriptorsAndPostsFromOtherThreadsInsideQt) {
  auto& loop = this->loop_;
  std::vector<std::string> ran;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Posted before the driver exists: the first round runs them and arms the timer.
  loop.post([&] { ran.push_back("posted"); });
  loop.postAfter(30ms, [&] {
    ran.push_back("timer");
    std::thread([&loop] { loop.post([] { QCoreApplication::quit(); }); }).detach();
  });
  loop.postAfter(10ms, [&] { ASSERT_EQ(::write(fds[1], "x", 1), 1); });
  loop.watch(fds[0], POLLIN, [&](short) {
    char byte = 0;
    ASSERT_EQ(::read(fds[0], &byte, 1), 1);
    ran.push_back("readable");
    loop.unwatch(fds[0]);
  });
  MainLoopDriver driver(loop, [](std::exception_ptr) { ADD_FAILURE() << "nothing throws"; });
  this->exec();
  EXPECT_THAT(ran, ElementsAre("posted", "readable", "timer"));
  ::close(fds[0]);
  ::close(fds[1]);
}

TYPED_TEST(MainLoopDriverTest, ATaskThatThrowsIsHandedOverAndStopsTheDrivenLoop) {
  auto& loop = this->loop_;
  std::string failure;
  bool ranAfter = false;
  MainLoopDriver driver(loop, [&](std::exception_ptr thrown) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::runtime_error& error) {
      failure = error.what();
    }
    QTimer::singleShot(20ms, [] { QCoreApplication::quit(); });
  });
  loop.post([] { throw std::runtime_error("task failed"); });
  loop.post([&] { ranAfter = true; });
  this->exec();
  EXPECT_EQ(failure, "task failed");
  EXPECT_FALSE(ranAfter);
}

// A task that keeps posting itself keeps the loop busy, but Qt's own timers still fire.
TYPED_TEST(MainLoopDriverTest, ABusyLoopLeavesQtItsTurn) {
  auto& loop = this->loop_;
  int rounds = 0;
  std::function<void()> again = [&] {
    ++rounds;
    loop.post(again);
  };
  loop.post(again);
  MainLoopDriver driver(loop, [](std::exception_ptr) { ADD_FAILURE() << "nothing throws"; });
  QTimer::singleShot(50ms, [] { QCoreApplication::quit(); });
  this->exec();
  EXPECT_GT(rounds, 1);
}

}  // namespace
}  // namespace stowmere::qt

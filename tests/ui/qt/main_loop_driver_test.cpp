// The sd-event loop driven from Qt's event loop, in real time (briefly): integration tests, like
// the loop's own.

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

namespace stowmere::qt {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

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
  MainLoop loop_;
};

TEST_F(MainLoopDriverTest, RunsTasksTimersDescriptorsAndPostsFromOtherThreadsInsideQt) {
  std::vector<std::string> ran;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Posted before the driver exists: the first round runs them and arms the timer.
  loop_.post([&] { ran.push_back("posted"); });
  loop_.postAfter(30ms, [&] {
    ran.push_back("timer");
    std::thread([this] { loop_.post([] { QCoreApplication::quit(); }); }).detach();
  });
  loop_.postAfter(10ms, [&] { ASSERT_EQ(::write(fds[1], "x", 1), 1); });
  loop_.watch(fds[0], POLLIN, [&](short) {
    char byte = 0;
    ASSERT_EQ(::read(fds[0], &byte, 1), 1);
    ran.push_back("readable");
    loop_.unwatch(fds[0]);
  });
  MainLoopDriver driver(loop_, [](std::exception_ptr) { ADD_FAILURE() << "nothing throws"; });
  exec();
  EXPECT_THAT(ran, ElementsAre("posted", "readable", "timer"));
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(MainLoopDriverTest, ATaskThatThrowsIsHandedOverAndStopsTheDrivenLoop) {
  std::string failure;
  bool ranAfter = false;
  MainLoopDriver driver(loop_, [&](std::exception_ptr thrown) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::runtime_error& error) {
      failure = error.what();
    }
    QTimer::singleShot(20ms, [] { QCoreApplication::quit(); });
  });
  loop_.post([] { throw std::runtime_error("task failed"); });
  loop_.post([&] { ranAfter = true; });
  exec();
  EXPECT_EQ(failure, "task failed");
  EXPECT_FALSE(ranAfter);
}

// A task that keeps posting itself keeps the loop busy, but Qt's own timers still fire.
TEST_F(MainLoopDriverTest, ABusyLoopLeavesQtItsTurn) {
  int rounds = 0;
  std::function<void()> again = [&] {
    ++rounds;
    loop_.post(again);
  };
  loop_.post(again);
  MainLoopDriver driver(loop_, [](std::exception_ptr) { ADD_FAILURE() << "nothing throws"; });
  QTimer::singleShot(50ms, [] { QCoreApplication::quit(); });
  exec();
  EXPECT_GT(rounds, 1);
}

}  // namespace
}  // namespace stowmere::qt

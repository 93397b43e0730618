// The main loop's contract, checked on each implementation: the poll(2) loop everywhere, the
// sd-event loop on Linux. These run in real time (briefly), so they are labelled as integration
// tests and kept out of the virtual-time unit suite. Waits have generous limits and end as soon
// as what they wait for has happened.

#include "platform/posix/poll_event_loop.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "model/errors.h"
#include "support/main_loops.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A pipe that closes both ends when the test ends, unless the test closed one itself.
struct TestPipe {
  int read = -1;
  int write = -1;
  TestPipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~TestPipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  void send(const std::string& text) const {
    ASSERT_EQ(::write(write, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::string receive() const {
    char buffer[16];
    const auto n = ::read(read, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }
};

template <typename Loop>
class MainLoopTest : public ::testing::Test {
 protected:
  // Whether the loop's descriptor becomes readable within the limit, as a host waiting on it
  // would see.
  bool readableWithin(std::chrono::milliseconds limit) {
    pollfd descriptor{subject.descriptor(), POLLIN, 0};
    return ::poll(&descriptor, 1, static_cast<int>(limit.count())) == 1;
  }
  // What a host does when the descriptor wakes it.
  void runAllReady() {
    while (subject.runReady()) {
    }
  }

  Loop subject;
};

TYPED_TEST_SUITE(MainLoopTest, testing::MainLoops, testing::MainLoopNames);

TYPED_TEST(MainLoopTest, RunsPostedTasksInOrderSkipsCancelledOnesAndQuits) {
  auto& loop = this->subject;
  std::vector<std::string> ran;
  const auto posted = std::chrono::steady_clock::now();
  auto timerRan = posted;
  loop.postAfter(20ms, [&] {
    ran.push_back("timer");
    timerRan = std::chrono::steady_clock::now();
    loop.quit();
  });
  auto cancelled = loop.postAfter(1ms, [&] { ran.push_back("cancelled"); });
  loop.post([&] { ran.push_back("first"); });
  loop.post([&] { ran.push_back("second"); });
  cancelled.cancel();
  loop.run();
  EXPECT_THAT(ran, ElementsAre("first", "second", "timer"));
  EXPECT_GE(timerRan - posted, 20ms);
}

TYPED_TEST(MainLoopTest, TheLongestDelayNeverComes) {
  auto& loop = this->subject;
  bool ran = false;
  loop.postAfter(Duration::max(), [&] { ran = true; });
  loop.postAfter(-1s, [&] { loop.quit(); });
  loop.run();
  EXPECT_FALSE(ran);
}

TYPED_TEST(MainLoopTest, AQuitBeforeRunEndsTheNextRunAtOnceAndAQuitFromAnotherThreadWakesIt) {
  auto& loop = this->subject;
  bool ran = false;
  loop.post([&] { ran = true; });
  loop.quit();
  loop.run();
  EXPECT_FALSE(ran);

  // Nothing is due, so only the quit can wake the loop.
  std::thread quitter([&] {
    std::this_thread::sleep_for(5ms);
    loop.quit();
  });
  loop.run();
  quitter.join();
  EXPECT_TRUE(ran);
}

TYPED_TEST(MainLoopTest, WakesForFileDescriptorsAndPostsFromOtherThreads) {
  auto& loop = this->subject;
  TestPipe pipe;
  std::string received;
  std::thread poster;
  loop.watch(pipe.read, POLLIN, [&](short events) {
    EXPECT_NE(events & POLLIN, 0);
    received += pipe.receive();
    loop.unwatch(pipe.read);
    poster = std::thread([&loop] { loop.post([&loop] { loop.quit(); }); });
  });
  std::thread writer([&] { pipe.send("ping"); });
  loop.run();
  writer.join();
  poster.join();
  EXPECT_EQ(received, "ping");
}

// Two descriptors ready in the same round, each callback unwatching the other: the one that
// was unwatched must not be called, although poll reported it.
TYPED_TEST(MainLoopTest, ACallbackThatUnwatchesAnotherDescriptorStopsItsCallback) {
  auto& loop = this->subject;
  TestPipe first, second;
  int calls = 0;
  loop.watch(first.read, [&] {
    ++calls;
    loop.unwatch(second.read);
    loop.unwatch(first.read);
  });
  loop.watch(second.read, [&] {
    ++calls;
    loop.unwatch(first.read);
    loop.unwatch(second.read);
  });
  first.send("a");
  second.send("b");
  loop.postAfter(20ms, [&] { loop.quit(); });
  loop.run();
  EXPECT_EQ(calls, 1);
}

// A quit takes effect before the next callback, even one that is ready in the same round.
TYPED_TEST(MainLoopTest, AQuitFromACallbackEndsRunBeforeTheNextCallback) {
  auto& loop = this->subject;
  TestPipe first, second;
  int calls = 0;
  for (const auto* pipe : {&first, &second}) {
    loop.watch(pipe->read, [&loop, &calls, pipe] {
      ++calls;
      pipe->receive();
      loop.quit();
    });
    pipe->send("ping");
  }
  loop.run();
  EXPECT_EQ(calls, 1);
  // The other one is still readable. (The timer only keeps a broken loop from waiting forever.)
  loop.postAfter(2s, [&loop] { loop.quit(); });
  loop.run();
  EXPECT_EQ(calls, 2);
}

TYPED_TEST(MainLoopTest, WatchingADescriptorAgainReplacesItsCallbackEvenFromTheCallback) {
  auto& loop = this->subject;
  TestPipe pipe;
  std::vector<std::string> calls;
  loop.watch(pipe.read, [&] { calls.push_back("replaced before it ran"); });
  loop.watch(pipe.read, [&] {
    calls.push_back("first");
    pipe.receive();
    loop.watch(pipe.read, [&] {
      calls.push_back("second");
      pipe.receive();
      loop.quit();
    });
    pipe.send("again");
  });
  pipe.send("ping");
  loop.run();
  EXPECT_THAT(calls, ElementsAre("first", "second"));
}

// A signal goes to the loop's handler, on the loop's thread, whichever thread it was sent to.
TYPED_TEST(MainLoopTest, DeliversWatchedSignalsOnTheLoop) {
  auto& loop = this->subject;
  std::vector<int> received;
  std::vector<std::thread::id> threads;
  loop.watchSignals({SIGUSR1, SIGUSR2}, [&](int signal) {
    received.push_back(signal);
    threads.push_back(std::this_thread::get_id());
    if (received.size() == 2) loop.quit();
  });
  ::raise(SIGUSR2);
  std::thread([] { ::kill(::getpid(), SIGUSR1); }).join();
  loop.run();
  EXPECT_THAT(received, UnorderedElementsAre(SIGUSR1, SIGUSR2));
  EXPECT_THAT(threads, ElementsAre(std::this_thread::get_id(), std::this_thread::get_id()));
}

TYPED_TEST(MainLoopTest, ASignalHasOneHandlerPerLoop) {
  auto& loop = this->subject;
  loop.watchSignals({SIGUSR1}, [](int) {});
  EXPECT_THROW(loop.watchSignals({SIGUSR1}, [](int) {}), SystemError);
}

// A failing task must not be lost in the loop's machinery: `run` ends with its exception, and
// the tasks after it run on the next `run`.
TYPED_TEST(MainLoopTest, ATaskThatThrowsEndsRunAndTheRestRunNextTime) {
  auto& loop = this->subject;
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

// A descriptor's callback that fails ends `run` the same way; the descriptor is still readable,
// so its callback comes again on the next `run`.
TYPED_TEST(MainLoopTest, ADescriptorCallbackThatThrowsEndsRun) {
  auto& loop = this->subject;
  TestPipe pipe;
  int calls = 0;
  loop.watch(pipe.read, [&] {
    if (++calls == 1) throw std::runtime_error("callback failed");
    pipe.receive();
    loop.quit();
  });
  pipe.send("ping");
  EXPECT_THROW(loop.run(), std::runtime_error);
  loop.run();
  EXPECT_EQ(calls, 2);
}

// Driven from outside: the descriptor says when something is ready, and a round never waits.
TYPED_TEST(MainLoopTest, RunReadyRunsOnlyWhatIsReadyAndTheDescriptorWakesForTimers) {
  auto& loop = this->subject;
  std::vector<std::string> ran;
  loop.postAfter(30ms, [&] { ran.push_back("timer"); });
  loop.post([&] { ran.push_back("posted"); });
  EXPECT_TRUE(this->readableWithin(0ms));
  this->runAllReady();
  EXPECT_THAT(ran, ElementsAre("posted"));
  // The timer is armed: the descriptor wakes a host that waits on it.
  EXPECT_TRUE(this->readableWithin(2s));
  this->runAllReady();
  EXPECT_THAT(ran, ElementsAre("posted", "timer"));
  EXPECT_FALSE(this->readableWithin(50ms));
  EXPECT_FALSE(loop.runReady());

  loop.post([] { throw std::runtime_error("task failed"); });
  EXPECT_THROW(this->runAllReady(), std::runtime_error);
}

TYPED_TEST(MainLoopTest, TheDescriptorWakesAHostForDescriptorsSignalsAndOtherThreads) {
  auto& loop = this->subject;
  TestPipe pipe;
  std::vector<std::string> ran;
  // The host waits on the descriptor from the start: what is watched later must wake it too.
  EXPECT_FALSE(this->readableWithin(50ms));
  loop.watch(pipe.read, [&] { ran.push_back("read " + pipe.receive()); });
  loop.watchSignals({SIGUSR2}, [&](int) { ran.push_back("signal"); });
  this->runAllReady();

  pipe.send("ping");
  EXPECT_TRUE(this->readableWithin(2s));
  this->runAllReady();
  ::raise(SIGUSR2);
  EXPECT_TRUE(this->readableWithin(2s));
  this->runAllReady();
  std::thread([&] { loop.post([&] { ran.push_back("posted"); }); }).join();
  EXPECT_TRUE(this->readableWithin(2s));
  this->runAllReady();
  EXPECT_THAT(ran, ElementsAre("read ping", "signal", "posted"));
  // Everything was read: a host waits again.
  EXPECT_FALSE(this->readableWithin(50ms));
}

// A descriptor closed without unwatching it first: its callback is not called, and neither
// `run` nor a host spins on it.
TYPED_TEST(MainLoopTest, ADescriptorClosedWhileWatchedIsForgotten) {
  auto& loop = this->subject;
  TestPipe pipe;
  bool called = false;
  loop.watch(pipe.read, [&] { called = true; });
  pipe.send("ping");
  ::close(std::exchange(pipe.read, -1));
  this->runAllReady();
  EXPECT_FALSE(this->readableWithin(50ms));
  EXPECT_FALSE(called);
}

TYPED_TEST(MainLoopTest, WatchingADescriptorThatIsNotOpenFails) {
  auto& loop = this->subject;
  int closed = -1;
  {
    TestPipe pipe;
    closed = pipe.read;
  }
  EXPECT_THROW(loop.watch(closed, [] {}), SystemError);
}

// Waiting for a timer with nothing else to do costs next to no processor time; a loop that
// polled instead would use about as much as the wait lasts.
TYPED_TEST(MainLoopTest, AnIdleLoopWaitsWithoutUsingTheProcessor) {
  auto& loop = this->subject;
  loop.postAfter(200ms, [&] { loop.quit(); });
  const auto before = std::clock();
  loop.run();
  const auto used =
      std::chrono::duration<double>(static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC);
  EXPECT_LT(used, 100ms);
}

// A quit made while a host drives the loop waits for the next `run`; meanwhile the tasks that
// come due neither run nor keep waking the host.
using PollEventLoopTest = MainLoopTest<PollEventLoop>;
TEST_F(PollEventLoopTest, APendingQuitHoldsTasksBackWithoutWakingTheHost) {
  bool ran = false;
  subject.postAfter(1ms, [&] { ran = true; });
  subject.quit();
  EXPECT_FALSE(subject.runReady());
  EXPECT_FALSE(readableWithin(50ms));
  EXPECT_FALSE(ran);

  subject.run();
  EXPECT_TRUE(readableWithin(2s));
  runAllReady();
  EXPECT_TRUE(ran);
}

// The queue behind the poll loop's timers, in virtual time.
TEST(DueTasksTest, TakesDueTasksByDueTimeThenPostingOrderAndDropsCancelledOnes) {
  DueTasks tasks;
  const MonotonicTime start{};
  std::vector<std::string> ran;
  const auto add = [&](Duration delay, std::string name) {
    return tasks.add(start + delay, [&ran, name] { ran.push_back(name); });
  };
  add(10ms, "late");
  add(5ms, "early");
  auto cancelled = add(5ms, "cancelled");
  add(5ms, "early, posted later");
  const auto postedBefore = tasks.nextSequence();
  add(5ms, "posted while running");
  cancelled.cancel();

  const auto takeAll = [&](MonotonicTime now, std::uint64_t before) {
    Scheduler::Task task;
    while (tasks.takeDue(now, before, task)) task();
  };
  takeAll(start + 5ms, postedBefore);
  EXPECT_THAT(ran, ElementsAre("early", "early, posted later"));
  EXPECT_EQ(tasks.nextDue(), start + 5ms);
  takeAll(start + 10ms, tasks.nextSequence());
  EXPECT_THAT(ran, ElementsAre("early", "early, posted later", "posted while running", "late"));
  EXPECT_EQ(tasks.nextDue(), std::nullopt);
}

TEST(DueTasksTest, TheNextDueTimeSkipsCancelledTasks) {
  DueTasks tasks;
  const MonotonicTime start{};
  tasks.add(start + 1ms, [] {}).cancel();
  tasks.add(start + 7ms, [] {});
  EXPECT_EQ(tasks.nextDue(), start + 7ms);
}

}  // namespace
}  // namespace stowmere

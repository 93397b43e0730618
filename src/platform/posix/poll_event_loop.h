#pragma once

// The agent's and the command-line tool's main loop over plain POSIX, for systems without
// sd-event (macOS): one thread waits in poll(2) for its file descriptors, a self-pipe and the
// next task's due time, and runs each ready callback and task in turn. Other threads hand work
// over through a locked queue and wake the loop by writing to the pipe; a watched signal's
// handler writes the signal's number to the same pipe. Nothing wakes the loop unless something
// is due: an idle agent costs no CPU.

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <tuple>
#include <vector>

#include "platform/clock.h"
#include "platform/main_loop.h"
#include "platform/scheduler.h"

namespace stowmere {

// Tasks by due time, then posting order, so that tasks due at the same time run in the order
// they were posted. Not locked: its owner locks it.
class DueTasks {
 public:
  TaskHandle add(MonotonicTime due, Scheduler::Task task);
  // Tasks posted from now on have sequence numbers at or above this.
  std::uint64_t nextSequence() const { return sequence_; }
  // Removes the first task that is due at `now` and was posted before `postedBefore`; false when
  // there is none. Cancelled tasks are dropped on the way.
  bool takeDue(MonotonicTime now, std::uint64_t postedBefore, Scheduler::Task& task);
  // When the earliest task that is not cancelled is due; nothing when none waits.
  std::optional<MonotonicTime> nextDue();

 private:
  struct Entry {
    Scheduler::Task task;
    TaskHandle handle;
  };
  void dropCancelledFront();

  std::map<std::tuple<MonotonicTime, std::uint64_t>, Entry> entries_;
  std::uint64_t sequence_ = 0;
};

class PollEventLoop final : public MainLoop {
 public:
  PollEventLoop();
  ~PollEventLoop() override;
  PollEventLoop(const PollEventLoop&) = delete;
  PollEventLoop& operator=(const PollEventLoop&) = delete;

  // Delays are measured on the monotonic clock.
  void post(Task task) override;
  TaskHandle postAfter(Duration delay, Task task) override;

  // A descriptor closed while watched is forgotten, never reported.
  void watch(int fd, short events, ReadyCallback callback) override;
  void unwatch(int fd) override;
  // DescriptorWatching: a watch for POLLIN.
  void watch(int fd, std::function<void()> readable) override;

  // The process-wide handler only writes the signal's number to the loop's pipe, so any thread
  // may take the signal; the calling thread is made able to take them (they are unblocked for
  // it), and no thread's mask is changed otherwise. Each signal goes to the loop that watched it
  // last; the previous action comes back when this loop is destroyed.
  void watchSignals(std::initializer_list<int> signalNumbers,
                    std::function<void(int)> handler) override;

  void run() override;
  void quit() override;

  // While a quit waits for the next `run`, no task runs and none wakes the host. The first call
  // of `descriptor` starts a helper thread that waits on the loop's descriptors and next due time
  // on the host's behalf; it never runs a callback.
  int descriptor() const override;
  bool runReady() override;

 private:
  struct Watch {
    short events = 0;
    ReadyCallback callback;
  };
  struct SignalWatch;
  class HostWaiter;

  void wake();
  // What a round waits for: the pipe first, then the watched descriptors in `watches_` order.
  std::vector<pollfd> interest() const;
  // Tells the host waiter, if there is one, what to wait for now.
  void rearmHost();
  // One round: waits for the descriptors and the next due task (or not at all), then runs the
  // signals, tasks and descriptor callbacks that are ready. Returns whether anything ran.
  bool runRound(bool mayWait);
  void drainWakePipe();
  bool runSignals();
  bool runDueTasks();
  // Whether `run` or the round must stop before the next callback: a quit or a failure.
  bool stopping();
  // poll(2)'s timeout for the next due task: -1 when none waits (or a quit is pending).
  int timeoutForNextTask();
  void guarded(const std::function<void()>& callback);

  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::mutex mutex_;  // guards tasks_, quitting_ and wakePending_
  DueTasks tasks_;
  bool quitting_ = false;
  // A wake byte is in the pipe already, so further wakes need not write one: threads that post a
  // lot add one byte, not one each, and leave room for signals.
  bool wakePending_ = false;
  std::map<int, std::shared_ptr<Watch>> watches_;
  std::map<int, std::function<void(int)>> signalHandlers_;
  std::vector<std::unique_ptr<SignalWatch>> signalWatches_;
  std::vector<int> pendingSignals_;
  std::exception_ptr failure_;
  mutable std::unique_ptr<HostWaiter> hostWaiter_;
};

}  // namespace stowmere

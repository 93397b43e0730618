#pragma once

// The command-line agent's main loop: one thread that waits in poll(2) for its file descriptors
// (the X connection, the IPC socket, …) and its timers, and runs each ready callback and task in
// turn. Other threads hand work to it through `post`, which wakes it through a pipe.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/scheduler.h"

namespace stowmere {

class EventLoop final : public Scheduler {
 public:
  // Called on the loop's thread with the poll(2) events that were reported.
  using ReadyCallback = std::function<void(short events)>;

  explicit EventLoop(Clock& clock);
  ~EventLoop() override;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  void post(Task task) override;
  TaskHandle postAfter(Duration delay, Task task) override;

  // Calls `callback` whenever `fd` reports one of `events` (POLLIN, POLLOUT …). One watch per
  // descriptor; watching it again replaces the callback. Loop thread only.
  void watch(int fd, short events, ReadyCallback callback);
  void unwatch(int fd);

  // Runs until `quit` is called (from any thread, or from a task).
  void run();
  void quit();

 private:
  struct Timer {
    Task task;
    TaskHandle handle;
  };
  using TimerKey = std::tuple<MonotonicTime, std::uint64_t>;

  void wake();
  void drainWakePipe();
  // Moves the due timers out under the lock; runs them outside it.
  std::vector<Timer> takeDueTimers();
  int pollTimeoutMilliseconds();

  Clock& clock_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::mutex mutex_;  // guards timers_, sequence_ and quitting_
  std::map<TimerKey, Timer> timers_;
  std::uint64_t sequence_ = 0;
  bool quitting_ = false;
  std::map<int, std::pair<short, ReadyCallback>> watches_;
};

}  // namespace stowmere

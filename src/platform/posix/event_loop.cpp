/*
 * Runs a single-threaded poll(2) loop over a wake pipe, the watched descriptors and a time-ordered
 * timer map. post, postAfter and quit may come from any thread. They change timers_ or quitting_
 * under mutex_, then write a byte to the pipe so that a blocked poll returns and recomputes its
 * timeout. Each round of run checks for a quit, polls, runs ready descriptor callbacks, then runs
 * due timers.
 */
#include "platform/posix/event_loop.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <unistd.h>

#include "model/errors.h"

namespace stowmere {

EventLoop::EventLoop(Clock& clock) : clock_(clock) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw SystemError::fromErrno(errno, "pipe", "event loop");
  }
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
}

EventLoop::~EventLoop() {
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void EventLoop::post(Task task) { postAfter(Duration::zero(), std::move(task)); }

TaskHandle EventLoop::postAfter(Duration delay, Task task) {
  TaskHandle handle(std::make_shared<std::atomic<bool>>(false));
  // A negative delay is clamped to zero, so such a task is due now and runs on the next round.
  const auto due = clock_.now() + (delay > Duration::zero() ? delay : Duration::zero());
  {
    std::lock_guard lock(mutex_);
    // The sequence number breaks ties, so timers with the same due time stay distinct keys and run
    // in posting order.
    timers_.emplace(TimerKey{due, sequence_++}, Timer{std::move(task), handle});
  }
  wake();
  return handle;
}

void EventLoop::watch(int fd, short events, ReadyCallback callback) {
  watches_[fd] = {events, std::move(callback)};
}

void EventLoop::unwatch(int fd) { watches_.erase(fd); }

void EventLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
  }
  wake();
}

void EventLoop::wake() {
  const char byte = 1;
  // A full pipe already guarantees a wake-up, so EAGAIN is fine.
  [[maybe_unused]] const auto written = ::write(wakeWrite_, &byte, 1);
}

void EventLoop::drainWakePipe() {
  char buffer[64];
  while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
  }
}

std::vector<EventLoop::Timer> EventLoop::takeDueTimers() {
  std::vector<Timer> due;
  std::lock_guard lock(mutex_);
  const auto now = clock_.now();
  while (!timers_.empty() && std::get<0>(timers_.begin()->first) <= now) {
    due.push_back(std::move(timers_.begin()->second));
    timers_.erase(timers_.begin());
  }
  return due;
}

int EventLoop::pollTimeoutMilliseconds() {
  std::lock_guard lock(mutex_);
  // A pending quit returns 0 so that poll doesn't block before run sees it; with no timers, -1
  // waits only for descriptors or the pipe.
  if (quitting_) return 0;
  if (timers_.empty()) return -1;
  const auto wait = std::get<0>(timers_.begin()->first) - clock_.now();
  if (wait <= Duration::zero()) return 0;
  // Round up so that a timer is never woken for early and then polled with a zero timeout.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                              : static_cast<int>(ms);
}

void EventLoop::run() {
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (quitting_) {
        // Reset, so that a later call to run starts afresh instead of returning at once.
        quitting_ = false;
        return;
      }
    }
    std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}};
    for (const auto& [fd, watch] : watches_) fds.push_back({fd, watch.first, 0});
    const int ready = ::poll(fds.data(), fds.size(), pollTimeoutMilliseconds());
    if (ready < 0 && errno != EINTR) throw SystemError::fromErrno(errno, "poll", "event loop");
    if (ready > 0) {
      if (fds[0].revents != 0) drainWakePipe();
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        // The callback may unwatch (or rewatch) descriptors; look it up again each time.
        const auto it = watches_.find(fds[i].fd);
        if (it == watches_.end()) continue;
        // Copied, so that unwatching this descriptor inside the callback doesn't destroy the
        // function while it runs.
        auto callback = it->second.second;
        callback(fds[i].revents);
      }
    }
    // Timers run after descriptor callbacks and outside the lock, so a task may post without
    // deadlocking; cancellation is checked just before each one runs.
    for (auto& timer : takeDueTimers()) {
      if (!timer.handle.isCancelled()) timer.task();
    }
  }
}

}  // namespace stowmere

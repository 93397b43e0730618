#pragma once

// The main loop's task queue. Monitors, debounces, retries, overlay timings and the hand-back of
// background results run as tasks posted here, so all of them run on the one main thread, one at
// a time. Delayed tasks can be cancelled through their handle when a newer event supersedes them.

#include <atomic>
#include <functional>
#include <memory>

#include "platform/clock.h"

namespace stowmere {

// Cancels a delayed task. Copies share the task; a default handle refers to none. Cancelling is
// safe from any thread; a task already running is not interrupted.
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<std::atomic<bool>> cancelled)
      : cancelled_(std::move(cancelled)) {}

  void cancel() const {
    if (cancelled_) cancelled_->store(true);
  }
  bool isCancelled() const { return cancelled_ && cancelled_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

class Scheduler {
 public:
  using Task = std::function<void()>;

  virtual ~Scheduler() = default;
  // Runs `task` on the main loop as soon as it gets to it. Callable from any thread.
  virtual void post(Task task) = 0;
  // Runs `task` on the main loop once `delay` has passed, unless the handle was cancelled first.
  // Tasks due at the same time run in the order they were posted. Callable from any thread.
  virtual TaskHandle postAfter(Duration delay, Task task) = 0;
};

}  // namespace stowmere

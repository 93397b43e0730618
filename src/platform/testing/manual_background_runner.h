#pragma once

// Background work for tests: queued until the test runs it, on the test's thread, so a test can
// look at the state "while the work is running" and then let it finish. Continuations go to the
// scheduler, exactly as with the real runner.

#include <deque>
#include <functional>

#include "platform/background_runner.h"
#include "platform/scheduler.h"

namespace stowmere {

class ManualBackgroundRunner final : public BackgroundRunning {
 public:
  explicit ManualBackgroundRunner(Scheduler& mainLoop) : mainLoop_(mainLoop) {}

  void run(std::function<Continuation()> work) override { queue_.push_back(std::move(work)); }

  int pendingCount() const { return static_cast<int>(queue_.size()); }
  // Runs the oldest queued work; false when there was none.
  bool runNext() {
    if (queue_.empty()) return false;
    auto work = std::move(queue_.front());
    queue_.pop_front();
    if (auto continuation = work()) mainLoop_.post(std::move(continuation));
    return true;
  }
  void runAll() {
    while (runNext()) {
    }
  }

 private:
  Scheduler& mainLoop_;
  std::deque<std::function<Continuation()>> queue_;
};

}  // namespace stowmere

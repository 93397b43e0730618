#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/background_runner.h"
#include "platform/scheduler.h"

namespace stowmere {

// One worker thread that runs background work in the order it was handed over, and posts each
// continuation to the main loop. The destructor finishes the work already queued, then joins.
class ThreadBackgroundRunner final : public BackgroundRunning {
 public:
  explicit ThreadBackgroundRunner(Scheduler& mainLoop);
  ~ThreadBackgroundRunner() override;
  ThreadBackgroundRunner(const ThreadBackgroundRunner&) = delete;
  ThreadBackgroundRunner& operator=(const ThreadBackgroundRunner&) = delete;

  void run(std::function<Continuation()> work) override;

 private:
  void workerLoop();

  Scheduler& mainLoop_;
  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::deque<std::function<Continuation()>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace stowmere

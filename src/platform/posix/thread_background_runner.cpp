#include "platform/posix/thread_background_runner.h"

#include <csignal>
#include <pthread.h>

namespace stowmere {

ThreadBackgroundRunner::ThreadBackgroundRunner(Scheduler& mainLoop)
    : mainLoop_(mainLoop), worker_([this] { workerLoop(); }) {}

ThreadBackgroundRunner::~ThreadBackgroundRunner() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wakeUp_.notify_all();
  worker_.join();
}

void ThreadBackgroundRunner::run(std::function<Continuation()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  wakeUp_.notify_one();
}

void ThreadBackgroundRunner::workerLoop() {
  // Signals are the main loop's to take (MainLoop::watchSignals); a worker that left them
  // unblocked would receive a SIGTERM itself and end the process without a clean exit.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  while (true) {
    std::function<Continuation()> work;
    {
      std::unique_lock lock(mutex_);
      wakeUp_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, nothing left
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    auto continuation = work();
    if (continuation) mainLoop_.post(std::move(continuation));
  }
}

}  // namespace stowmere

#pragma once

// A main loop for tests: tasks run only when the test advances time or asks for the due ones,
// on the test's own thread, in due order. Time is the virtual clock's, shared with everything
// else under test.

#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/scheduler.h"
#include "platform/testing/virtual_clock.h"

namespace stowmere {

class ManualScheduler final : public Scheduler {
 public:
  explicit ManualScheduler(VirtualClock& clock);

  void post(Task task) override;
  TaskHandle postAfter(Duration delay, Task task) override;

  // Runs every task that is due now, including tasks they post that are due now too.
  // Returns how many ran.
  int runDue();
  // Moves the clock forward by `duration`, running each task when its time comes (the clock
  // shows the task's due time while it runs).
  int advanceBy(Duration duration);
  // Tasks waiting, cancelled ones not counted.
  int pendingCount() const;

 private:
  struct Entry {
    Task task;
    TaskHandle handle;
  };
  using Key = std::tuple<MonotonicTime, std::uint64_t>;
  // Removes and returns the first task due at or before `limit`, skipping cancelled ones.
  bool takeNext(MonotonicTime limit, Entry& entry, MonotonicTime& due);

  VirtualClock& clock_;
  mutable std::mutex mutex_;
  std::map<Key, Entry> tasks_;
  std::uint64_t sequence_ = 0;
};

}  // namespace stowmere

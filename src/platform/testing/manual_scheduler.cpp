/*
 * Keeps posted tasks in a map ordered by due time and then posting sequence. runDue and advanceBy
 * take them out one at a time through takeNext, which holds the lock only while taking. A running
 * task can therefore post more, and the same loop then reaches them.
 */
#include "platform/testing/manual_scheduler.h"

namespace stowmere {

ManualScheduler::ManualScheduler(VirtualClock& clock) : clock_(clock) {}

void ManualScheduler::post(Task task) { postAfter(Duration::zero(), std::move(task)); }

TaskHandle ManualScheduler::postAfter(Duration delay, Task task) {
  TaskHandle handle(std::make_shared<std::atomic<bool>>(false));
  // A negative delay counts as zero, so a task is never due before the time it was posted.
  const auto due = clock_.now() + (delay > Duration::zero() ? delay : Duration::zero());
  std::lock_guard lock(mutex_);
  tasks_.emplace(Key{due, sequence_++}, Entry{std::move(task), handle});
  return handle;
}

bool ManualScheduler::takeNext(MonotonicTime limit, Entry& entry, MonotonicTime& due) {
  std::lock_guard lock(mutex_);
  while (!tasks_.empty()) {
    auto first = tasks_.begin();
    if (std::get<0>(first->first) > limit) return false;
    due = std::get<0>(first->first);
    entry = std::move(first->second);
    tasks_.erase(first);
    // A cancelled task is erased here and never runs; the loop goes on to the next one.
    if (!entry.handle.isCancelled()) return true;
  }
  return false;
}

int ManualScheduler::runDue() { return advanceBy(Duration::zero()); }

int ManualScheduler::advanceBy(Duration duration) {
  const auto target = clock_.now() + (duration > Duration::zero() ? duration : Duration::zero());
  int ran = 0;
  Entry entry;
  MonotonicTime due;
  while (takeNext(target, entry, due)) {
    // advanceTo never moves back, so a task whose due time is already past runs at the current
    // time.
    clock_.advanceTo(due);
    entry.task();
    ++ran;
  }
  clock_.advanceTo(target);
  return ran;
}

int ManualScheduler::pendingCount() const {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const auto& [key, entry] : tasks_) {
    if (!entry.handle.isCancelled()) ++count;
  }
  return count;
}

}  // namespace stowmere

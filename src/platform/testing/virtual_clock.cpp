/*
 * Holds one elapsed duration behind a mutex. Monotonic time is a fixed origin plus that duration
 * and wall time is the start plus it, so both always move together.
 */
#include "platform/testing/virtual_clock.h"

namespace stowmere {
namespace {

// 2025-01-01T00:00:00Z.
constexpr std::chrono::seconds defaultStart{1'735'689'600};
// The monotonic clock starts well away from its epoch, like a real one.
constexpr std::chrono::hours monotonicOrigin{1000};

}  // namespace

VirtualClock::VirtualClock() : VirtualClock(WallTime(defaultStart)) {}

VirtualClock::VirtualClock(WallTime start) : start_(start) {}

MonotonicTime VirtualClock::now() const {
  std::lock_guard lock(mutex_);
  return MonotonicTime(monotonicOrigin) + elapsed_;
}

WallTime VirtualClock::wallTime() const {
  std::lock_guard lock(mutex_);
  return start_ + std::chrono::duration_cast<WallTime::duration>(elapsed_);
}

void VirtualClock::sleep(Duration duration) {
  std::lock_guard lock(mutex_);
  if (duration <= Duration::zero()) return;
  elapsed_ += duration;
  // Only sleep adds to slept_; advance and advanceTo move time without counting as waiting.
  slept_ += duration;
}

void VirtualClock::advance(Duration duration) {
  std::lock_guard lock(mutex_);
  if (duration > Duration::zero()) elapsed_ += duration;
}

void VirtualClock::advanceTo(MonotonicTime time) {
  std::lock_guard lock(mutex_);
  // Turns the monotonic time back into elapsed time; a target earlier than now is ignored.
  const auto target = time - MonotonicTime(monotonicOrigin);
  if (target > elapsed_) elapsed_ = target;
}

Duration VirtualClock::slept() const {
  std::lock_guard lock(mutex_);
  return slept_;
}

}  // namespace stowmere

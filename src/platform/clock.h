#pragma once

// The one source of time for everything that waits or stamps. Synchronous waits on the
// background worker (the restore engine, the launcher, Mission Control) use `now` and `sleep`;
// dates that are stored or shared between processes use `wallTime`. Tests inject a virtual clock
// whose sleep advances time at once, so no test ever waits in real time.

#include <chrono>

namespace stowmere {

using Duration = std::chrono::nanoseconds;
using MonotonicTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  // A monotonic instant, for deadlines and elapsed times.
  virtual MonotonicTime now() const = 0;
  // The calendar time.
  virtual WallTime wallTime() const = 0;
  // Blocks the calling thread for `duration` (virtual clocks return at once, time advanced).
  virtual void sleep(Duration duration) = 0;
};

// Seconds as a duration: negative (and NaN) become 0, values too large for the type saturate.
Duration durationFromSeconds(double seconds);
double secondsFromDuration(Duration duration);

}  // namespace stowmere

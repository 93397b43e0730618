/*
 * Reads the steady and system clocks and puts the calling thread to sleep.
 */
#include "platform/posix/system_clock.h"

#include <thread>

namespace stowmere {

MonotonicTime SystemClock::now() const { return std::chrono::steady_clock::now(); }

WallTime SystemClock::wallTime() const { return std::chrono::system_clock::now(); }

void SystemClock::sleep(Duration duration) {
  // A zero or negative duration returns at once.
  if (duration > Duration::zero()) std::this_thread::sleep_for(duration);
}

}  // namespace stowmere

/*
 * Converts between floating-point seconds and nanosecond Durations, clamping negative, NaN and
 * overlarge inputs.
 */
#include "platform/clock.h"

#include <cmath>
#include <limits>

namespace stowmere {

Duration durationFromSeconds(double seconds) {
  if (!(seconds > 0)) return Duration::zero();  // negatives and NaN
  const double nanoseconds = seconds * 1'000'000'000.0;
  // Stays just below the 64-bit rep's maximum (about 9.22e18) so llround can't overflow; 1e10
  // seconds gives 1e19 and saturates.
  if (nanoseconds >= 9.2e18) return Duration::max();
  return Duration(static_cast<Duration::rep>(std::llround(nanoseconds)));
}

double secondsFromDuration(Duration duration) {
  return static_cast<double>(duration.count()) / 1'000'000'000.0;
}

}  // namespace stowmere

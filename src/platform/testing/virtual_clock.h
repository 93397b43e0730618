#pragma once

// Time that only moves when told to. `sleep` advances it at once, so code that waits with
// deadlines and short sleeps runs through its whole wait instantly and deterministically.

#include <mutex>

#include "platform/clock.h"

namespace stowmere {

class VirtualClock final : public Clock {
 public:
  // Starts at a fixed calendar time (2025-01-01T00:00:00Z unless given), so runs are repeatable.
  VirtualClock();
  explicit VirtualClock(WallTime start);

  MonotonicTime now() const override;
  WallTime wallTime() const override;
  void sleep(Duration duration) override;

  void advance(Duration duration);
  // Moves to `time` when that is later; never goes back.
  void advanceTo(MonotonicTime time);
  // The total time that `sleep` has advanced, for tests that check how long code waited.
  Duration slept() const;

 private:
  mutable std::mutex mutex_;
  Duration elapsed_{};
  Duration slept_{};
  WallTime start_;
};

}  // namespace stowmere

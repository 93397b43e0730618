#pragma once

#include "platform/clock.h"

namespace stowmere {

// The machine's clocks: steady for deadlines, system for the calendar.
class SystemClock final : public Clock {
 public:
  MonotonicTime now() const override;
  WallTime wallTime() const override;
  void sleep(Duration duration) override;
};

}  // namespace stowmere

#pragma once

// How many displays the window server counts as online (CGGetOnlineDisplayList on macOS):
// connected ones, including mirrored and sleeping ones, which the screen list leaves out.

#include <cstdint>

namespace stowmere {

class OnlineDisplayCounting {
 public:
  virtual ~OnlineDisplayCounting() = default;
  // 0 when the system can't tell.
  virtual std::uint32_t onlineDisplayCount() = 0;
};

}  // namespace stowmere

#pragma once

#include <string>

namespace stowmere {

// A window that a capture leaves out although it is an ordinary application window, and why: a
// layout places each window on one Desktop, in a frame of its own.
struct LeftOutWindow {
  enum class Reason { onAllDesktops, fullScreen };
  std::string app;
  std::string title;
  Reason reason = Reason::onAllDesktops;
  friend bool operator==(const LeftOutWindow&, const LeftOutWindow&) = default;
};

}  // namespace stowmere

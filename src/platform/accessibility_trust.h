#pragma once

// Whether this process may operate other applications' user interface (the accessibility
// permission on macOS; always granted on X11).

namespace stowmere {

class AccessibilityTrustChecking {
 public:
  virtual ~AccessibilityTrustChecking() = default;
  virtual bool isProcessTrusted() = 0;
};

}  // namespace stowmere

#pragma once

// What the model asks of the system about its own permissions: whether it may operate other
// applications' windows (and asking for that), and bringing the system's settings to the front.

#include <exception>
#include <functional>

#include "platform/accessibility_trust.h"

namespace stowmere {

class AccessibilityAccessRequesting : public AccessibilityTrustChecking {
 public:
  // Asks the system to show its permission prompt; returns whether the process is trusted now.
  virtual bool requestTrust() = 0;
};

// X11 has no such permission: every client may move every window.
class AlwaysTrustedAccessibility final : public AccessibilityAccessRequesting {
 public:
  bool isProcessTrusted() override { return true; }
  bool requestTrust() override { return true; }
};

class SystemSettingsOpening {
 public:
  using Completion = std::function<void(std::exception_ptr error)>;
  virtual ~SystemSettingsOpening() = default;
  // False when there is no settings application to open. Otherwise starts opening it and calls
  // `completion` on any thread with the failure, or null.
  virtual bool openSystemSettings(Completion completion) = 0;
};

// For systems without one settings application Stowmere could point at (X11 desktops each have
// their own, and none of them has the settings Stowmere needs).
class NoSystemSettings final : public SystemSettingsOpening {
 public:
  bool openSystemSettings(Completion) override { return false; }
};

}  // namespace stowmere

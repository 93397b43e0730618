#pragma once

// Whether the system may reorder Desktops by recent use, which would make saved Desktop ordinals
// point at the wrong Desktops. On macOS it is the Dock's "Automatically rearrange Spaces based on
// most recent use" setting, read fresh every time; EWMH desktops on X11 keep their order.

#include <string_view>

#include "platform/application_preferences.h"

namespace stowmere {

enum class SpaceOrderSafetyStatus { stable, automaticRearrangementEnabled };

class SpaceOrderPolicyChecking {
 public:
  virtual ~SpaceOrderPolicyChecking() = default;
  virtual SpaceOrderSafetyStatus currentStatus() = 0;
};

// Absent → rearranging (the system's default); a boolean or a number by its truth; a string
// "0", "false" or "no" (any case, white space at the ends ignored) → stable, any other string →
// rearranging; any other type → rearranging.
SpaceOrderSafetyStatus parseSpaceOrderSetting(const ForeignPreferenceValue& value);

// Reads the Dock's "mru-spaces" preference through the port.
class SystemSpaceOrderPolicyChecker final : public SpaceOrderPolicyChecking {
 public:
  static constexpr std::string_view kDomain = "com.apple.dock";
  static constexpr std::string_view kKey = "mru-spaces";

  explicit SystemSpaceOrderPolicyChecker(ApplicationPreferenceReading& preferences)
      : preferences_(preferences) {}
  SpaceOrderSafetyStatus currentStatus() override;

 private:
  ApplicationPreferenceReading& preferences_;
};

// EWMH desktops keep their order: nothing on X11 rearranges them.
class StableSpaceOrderPolicy final : public SpaceOrderPolicyChecking {
 public:
  SpaceOrderSafetyStatus currentStatus() override { return SpaceOrderSafetyStatus::stable; }
};

}  // namespace stowmere

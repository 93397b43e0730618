#pragma once

#include "app/app_types.h"

namespace stowmere {

// Reads whether the system may reorder Desktops by recent use.
class SpaceOrderPolicyChecking {
 public:
  virtual ~SpaceOrderPolicyChecking() = default;
  virtual SpaceOrderSafetyStatus currentStatus() = 0;
};

// EWMH desktops keep their order: nothing on X11 rearranges them.
class StableSpaceOrderPolicy final : public SpaceOrderPolicyChecking {
 public:
  SpaceOrderSafetyStatus currentStatus() override { return SpaceOrderSafetyStatus::stable; }
};

}  // namespace stowmere

#pragma once

#include "windowsystem/application_identifying.h"

namespace stowmere {

// NSRunningApplication behind the application-identifying port (Apple only); it has no state.
class RunningApplicationIdentifier final : public ApplicationIdentifying {
 public:
  std::optional<std::string> bundleIdentifierForProcess(std::int32_t processIdentifier) override;
};

}  // namespace stowmere

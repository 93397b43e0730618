#pragma once

#include "platform/apple_script_running.h"

namespace stowmere {

// NSAppleScript behind the AppleScriptRunning port (Apple platforms only).
class AppleScriptRunner final : public AppleScriptRunning {
 public:
  std::variant<AppleEventDescriptor, AppleScriptFailure> run(const std::string& source) override;
};

}  // namespace stowmere

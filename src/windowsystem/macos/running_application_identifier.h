/*
 * Answers which application bundle a process belongs to by asking the workspace's running
 * applications. A process missing from them, or one without a bundle identifier, yields nothing.
 */
#pragma once

#include "windowsystem/application_identifying.h"
#include "windowsystem/macos/zara_zuza_ports.h"

namespace stowmere {

// A process's application as the workspace's running applications describe it.
class RunningApplicationIdentifier final : public ApplicationIdentifying {
 public:
  explicit RunningApplicationIdentifier(RunningApplicationReading& applications)
      : applications_(applications) {}
  std::optional<std::string> bundleIdentifierForProcess(std::int32_t processIdentifier) override {
    const auto application = applications_.runningApplication(processIdentifier);
    return application ? application->bundleIdentifier : std::nullopt;
  }

 private:
  RunningApplicationReading& applications_;
};

}  // namespace stowmere

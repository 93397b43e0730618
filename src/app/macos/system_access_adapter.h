#pragma once

#include "app/system_access.h"

namespace stowmere {

// The accessibility trust of this process (Apple only): AXIsProcessTrusted, and with the prompt
// option when asking, so that macOS shows its permission dialog.
class AXAccessibilityAccess final : public AccessibilityAccessRequesting {
 public:
  bool isProcessTrusted() override;
  bool requestTrust() override;
};

// System Settings, found by its bundle identifier and opened through NSWorkspace (Apple only).
class WorkspaceSystemSettings final : public SystemSettingsOpening {
 public:
  static constexpr const char* kBundleIdentifier = "com.apple.systempreferences";
  bool openSystemSettings(Completion completion) override;
};

}  // namespace stowmere

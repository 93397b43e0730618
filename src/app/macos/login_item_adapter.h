#pragma once

#include "app/launch_at_login.h"

namespace stowmere {

// SMAppService's main-application service behind the login-item port (Apple only): Stowmere
// itself, as the login item the user approves under Login Items in System Settings.
class SystemLaunchAtLoginService final : public LaunchAtLoginServicing {
 public:
  // The service's status as `launchAtLoginStatus` reads it.
  LaunchAtLoginStatus status() override;
  // Both fail with a SystemError carrying the system's description.
  void registerLoginItem() override;
  void unregisterLoginItem() override;
  void openLoginItemSettings() override;
};

}  // namespace stowmere

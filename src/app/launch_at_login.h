#pragma once

// "Open at Login": whether Stowmere starts with the user's session.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_types.h"
#include "platform/file_system.h"

namespace stowmere {

class LaunchAtLoginServicing {
 public:
  virtual ~LaunchAtLoginServicing() = default;
  virtual LaunchAtLoginStatus status() = 0;
  // Both fail with the system's error.
  virtual void registerLoginItem() = 0;
  virtual void unregisterLoginItem() = 0;
  // Asks the system to show where the user approves login items (where approval exists at all).
  virtual void openLoginItemSettings() = 0;

  // Turning on: nothing when already enabled, the approval settings when approval is pending,
  // otherwise registration. Turning off: unregistration unless already disabled. Returns the
  // status read again afterwards; fails with the system's error.
  LaunchAtLoginStatus setEnabled(bool enabled);
};

// The status the system's login-item service reports for the application (SMAppService on
// macOS), numbered as the system numbers it.
enum class LoginItemServiceStatus : std::int64_t {
  notRegistered = 0,
  enabled = 1,
  requiresApproval = 2,
  notFound = 3
};

// What the service's status means to the model: not registered is disabled, enabled and approval
// pending are themselves, and not found, or a status this build doesn't know, is unavailable.
LaunchAtLoginStatus launchAtLoginStatus(std::int64_t serviceStatus);

// A program's path as one argument of a desktop entry's Exec line: as it is when it needs no
// quoting, otherwise between double quotes with ", `, $ and \ escaped, and every backslash doubled
// again for the entry file's own escapes. Nothing for a path with a line break or a control
// character, which an Exec line can't carry.
std::optional<std::string> execArgument(std::string_view path);

// The freedesktop.org autostart entry: `stowmere.desktop` in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart), which desktop sessions start at login. A present entry that is
// not marked hidden is enabled; approval is never needed.
class XdgAutostartLoginItem final : public LaunchAtLoginServicing {
 public:
  static constexpr std::string_view kEntryName = "stowmere.desktop";

  // `command`: what the session runs at login (the agent: "stowmere run").
  XdgAutostartLoginItem(FileSystemAccessing& fileSystem, std::filesystem::path autostartFolder,
                        std::string command);

  LaunchAtLoginStatus status() override;
  void registerLoginItem() override;
  void unregisterLoginItem() override;
  void openLoginItemSettings() override {}

  std::filesystem::path entryPath() const { return folder_ / kEntryName; }

 private:
  FileSystemAccessing& fileSystem_;
  std::filesystem::path folder_;
  std::string command_;
};

}  // namespace stowmere

#pragma once

// Which application an X client belongs to, and opening applications, on a Linux desktop: an
// application is its desktop entry ("org.gnome.TextEditor", "firefox", "xterm"), found from a
// window's WM_CLASS and its process the way desktop shells match windows to applications. A
// program without a desktop entry is known by its window class, so its windows can still be
// saved and placed, though not opened.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/linux/desktop_applications.h"
#include "platform/linux/linux_workspace.h"
#include "platform/posix/posix_folder_inspector.h"
#include "windowsystem/application_identifying.h"
#include "windowsystem/application_launching.h"
#include "windowsystem/workspace_application_launcher.h"
#include "windowsystem/x11/x11_connection.h"
#include "windowsystem/x11/x11_windows.h"

namespace stowmere::x11 {

// The application of one client window: its desktop entry, else its window class.
std::optional<std::string> applicationIdentity(DesktopApplications& applications,
                                               const ClientWindow& client);

class X11ApplicationIdentifier final : public ApplicationIdentifying {
 public:
  X11ApplicationIdentifier(X11Connection& connection, DesktopApplications& applications)
      : connection_(connection), applications_(applications) {}

  std::optional<std::string> bundleIdentifierForProcess(std::int32_t processIdentifier) override;
  // True when some client window belongs to the application `identifier`.
  bool hasWindowsOf(const std::string& identifier);

 private:
  X11Connection& connection_;
  DesktopApplications& applications_;
};

// Opens desktop entries through the workspace launcher. An application counts as running when a
// process runs its entry's program or one of its windows is on the screen (a program known only
// by its window class has no process to look for).
class X11ApplicationLauncher final : public ApplicationLaunching {
 public:
  X11ApplicationLauncher(LinuxWorkspace& workspace, X11ApplicationIdentifier& identifier,
                         Clock& clock)
      : launcher_(workspace, folders_, clock), identifier_(identifier) {}

  bool isApplicationRunning(const std::string& bundleIdentifier) override;
  std::set<std::string> launchApplications(const std::vector<std::string>& bundleIdentifiers,
                                           const RestoreCancellationToken& cancellation,
                                           double timeoutSeconds) override {
    return launcher_.launchApplications(bundleIdentifiers, cancellation, timeoutSeconds);
  }
  // There is no Finder: folders of saved Finder windows are not reopened.
  std::set<std::string> openFinderFolders(const std::vector<WindowPlacement>&,
                                          const RestoreCancellationToken&) override {
    return {};
  }

 private:
  PosixFolderInspector folders_;
  WorkspaceApplicationLauncher launcher_;
  X11ApplicationIdentifier& identifier_;
};

}  // namespace stowmere::x11

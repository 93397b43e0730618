#pragma once

// The application workspace on a freedesktop (X11) desktop. Applications are desktop entries:
// an application's "URL" is the path of its .desktop file, and opening it runs the entry's Exec
// the way a desktop shell's launcher would, detached from Stowmere.
//
// Focus: on X11 the window manager decides whether a new window takes the focus. Stowmere asks
// for none: the application gets no activation token of Stowmere's own (DESKTOP_STARTUP_ID and
// XDG_ACTIVATION_TOKEN are removed from the environment) but a startup-notification id of its own
// whose timestamp is 0 ("…_TIME0"), which toolkits pass on as the window's `_NET_WM_USER_TIME`:
// a window with user time 0 is not focused when it appears.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/linux/desktop_applications.h"
#include "platform/workspace_accessing.h"

namespace stowmere {

// Finds a program the way execvp does: a name with a '/' as it is, otherwise in each folder of
// $PATH; only executable regular files count.
std::optional<std::string> findProgram(const std::string& name,
                                       const EnvironmentLookup& environment);

// The command that opens an entry: its Exec words, inside `terminal -e` for terminal programs,
// the program resolved on $PATH. Nothing when the Exec is broken, the program or (for Terminal
// entries) x-terminal-emulator can't be found.
std::optional<std::vector<std::string>> launchCommand(const DesktopEntry& entry,
                                                      const EnvironmentLookup& environment);

// Starts `command` (its first word a path) in a new session, as a grandchild that init adopts,
// so it outlives Stowmere and Stowmere never has to reap it. Its standard streams are /dev/null,
// its working folder `folder`, its signals unblocked and at their defaults; `environment` is its
// whole environment ("NAME=value"). True when the program was executed.
bool spawnDetached(const std::vector<std::string>& command,
                   const std::vector<std::string>& environment,
                   const std::filesystem::path& folder);

class LinuxWorkspace final : public WorkspaceAccessing {
 public:
  // `applications` must outlive the workspace.
  LinuxWorkspace(DesktopApplications& applications, EnvironmentLookup environment);

  bool isApplicationRunning(const std::string& bundleIdentifier) override;
  // The .desktop file's path when the application is installed: present, not hidden, an
  // Application, and its TryExec (when it has one) found.
  std::optional<std::string> applicationURL(const std::string& bundleIdentifier) override;
  // Runs the entry at `applicationURL`; the completion is called before this returns.
  void openApplication(const std::string& applicationURL,
                       const WorkspaceOpenConfiguration& configuration,
                       OpenCompletion completion) override;
  // There is no Finder whose folders could be reopened: always answers false.
  void openURLs(const std::vector<std::string>& urls, const std::string& applicationURL,
                const WorkspaceOpenConfiguration& configuration,
                OpenCompletion completion) override;
  std::filesystem::path homeDirectory() override;

 private:
  DesktopApplications& applications_;
  EnvironmentLookup environment_;
};

}  // namespace stowmere

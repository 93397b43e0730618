#pragma once

// Which application an X client belongs to, and opening applications, on a Linux desktop: an
// application is its desktop entry ("org.gnome.TextEditor", "firefox", "xterm"), found from a
// window's WM_CLASS and its process the way desktop shells match windows to applications. A
// program without a desktop entry is known by its window class, so its windows can still be
// saved and placed, though not opened.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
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

// The application of one client window: its desktop entry (by window class, process, or for a
// window that names no process its WM_COMMAND), else its window class.
std::optional<std::string> applicationIdentity(DesktopApplications& applications,
                                               const DesktopEntryIndex& index,
                                               const ClientWindow& client);

// Answers are kept for a short while: capture and the restore engine ask about every process
// in turn, and reading all client windows and the process table for each would make a desktop of
// 200 windows cost 200 full readings.
class X11ApplicationIdentifier final : public ApplicationIdentifying {
 public:
  static constexpr Duration kKeptFor = std::chrono::seconds(2);

  X11ApplicationIdentifier(X11Connection& connection, DesktopApplications& applications,
                           Clock& clock)
      : connection_(connection), applications_(applications), clock_(clock) {}

  std::optional<std::string> bundleIdentifierForProcess(std::int32_t processIdentifier) override;
  // The application of one client window.
  std::optional<std::string> identityOf(const ClientWindow& client);
  // True when some client window belongs to the application `identifier`.
  bool hasWindowsOf(const std::string& identifier);
  // Client windows just read: questions about their processes are answered from them, for as long
  // as answers are kept, instead of reading every client window again.
  void rememberClients(const std::vector<ClientWindow>& clients);

 private:
  using ClientKey = std::tuple<std::int64_t, std::string, std::string>;
  // Forgets everything once it is older than kKeptFor (processes end, identifiers are reused).
  void expireLocked();

  X11Connection& connection_;
  DesktopApplications& applications_;
  Clock& clock_;
  std::mutex mutex_;  // the engine asks from the background, the model from the main loop
  MonotonicTime keptSince_{};
  std::map<ClientKey, std::optional<std::string>> byClient_;
  std::map<std::int64_t, std::optional<std::string>> byProcess_;
  // The first window of each process (processOf: a stand-in for a client that names none).
  std::map<std::int64_t, ClientWindow> seen_;
  // The desktop entries, looked at again when the answers expire rather than for every window.
  std::shared_ptr<const DesktopEntryIndex> index_;
};

// Opens desktop entries through the workspace launcher. An application counts as running when a
// process runs its entry's program or one of its windows is on the screen (a program known only
// by its window class has no process to look for).
//
// Opened applications are asked not to take the focus (LinuxWorkspace); one that takes it all the
// same gives it back: the window active before the launch is made active again once the opened
// applications have settled, when the active window is then one of theirs.
class X11ApplicationLauncher final : public ApplicationLaunching {
 public:
  X11ApplicationLauncher(X11Connection& connection, LinuxWorkspace& workspace,
                         X11ApplicationIdentifier& identifier, Clock& clock)
      : connection_(connection), launcher_(workspace, folders_, clock), identifier_(identifier) {}

  bool isApplicationRunning(const std::string& bundleIdentifier) override;
  bool isApplicationInstalled(const std::string& bundleIdentifier) override {
    return launcher_.isApplicationInstalled(bundleIdentifier);
  }
  std::set<std::string> launchApplications(const std::vector<std::string>& bundleIdentifiers,
                                           const RestoreCancellationToken& cancellation,
                                           double timeoutSeconds) override;
  void openedApplicationsSettled(const std::set<std::string>& opened) override;
  // There is no Finder: folders of saved Finder windows are not reopened.
  std::set<std::string> openFinderFolders(const std::vector<WindowPlacement>&,
                                          const RestoreCancellationToken&) override {
    return {};
  }

 private:
  X11Connection& connection_;
  PosixFolderInspector folders_;
  WorkspaceApplicationLauncher launcher_;
  X11ApplicationIdentifier& identifier_;
  std::mutex mutex_;                         // guards focusBefore_
  std::optional<xcb_window_t> focusBefore_;  // the active window when applications were opened
};

}  // namespace stowmere::x11

#pragma once

// The operating system's part of the composition. Each system supplies it in a file of its own
// that the build picks (composition_linux.cpp, composition_macos.mm), and each window system that
// a build may lack supplies its connect in one (x11_connect.cpp where the X11 window system is
// built, x11_not_built.cpp where it is not). The shared composition (application.cpp,
// application_session.cpp, window_system_backends.cpp) asks for them here and never names a
// system: no `#if` on the system or on optional backends in the shared files.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/notifications.h"
#include "app/window_system_backends.h"
#include "platform/display_options.h"
#include "platform/file_watching.h"
#include "platform/main_loop.h"

namespace stowmere {

// The replacement when one was given, else a `Default` made from `arguments` into `slot`.
template <typename Port, typename Default, typename... Arguments>
Port& serviceOr(Port* replacement, std::unique_ptr<Port>& slot, Arguments&&... arguments) {
  if (replacement != nullptr) return *replacement;
  slot = std::make_unique<Default>(std::forward<Arguments>(arguments)...);
  return *slot;
}

// How this build connects to a window system whose row is shared by every build: empty where the
// build lacks it. `chosenBecause` and `wording` as in WindowSystemBackendRow.
struct BackendConnection {
  BackendConnect connect{};
  std::function<std::optional<std::string>(const EnvironmentLookup&)> chosenBecause{};
  std::function<std::shared_ptr<const TextCatalog>()> wording{};
};

// The macOS window system (composition_macos.mm; elsewhere none), picked without being named on a
// Mac.
BackendConnection macosBackend();
// The X11 window system (x11_connect.cpp; x11_not_built.cpp: none), in the system's own words.
BackendConnection x11Backend();

// The system's own services for one application: each is made only where `given` names none, and
// lives as long as `owner`.
struct SystemServices {
  // The user defaults on a Mac (unless a folder for the preferences is given); elsewhere a file in
  // the configuration folder.
  PreferencesStoring& preferences;
  LaunchAtLoginServicing& loginItem;
  SpaceOrderPolicyChecking& spaceOrder;
  AccessibilityAccessRequesting& accessibility;
  SystemSettingsOpening& systemSettings;
  // Tells when the user turned to the application's windows (a Mac); null without.
  ApplicationActivityNotifying* applicationActivity = nullptr;
  // The application-update framework (Sparkle, for the agent on a Mac); null where the system's
  // package manager updates the application (Linux).
  SoftwareUpdaterCreating* softwareUpdates = nullptr;
  std::shared_ptr<void> owner{};
};
SystemServices systemServices(const ApplicationConfiguration& configuration,
                              const ApplicationServices& services);

// The process's main loop: sd-event on Linux, a poll(2) loop on a Mac.
std::unique_ptr<MainLoop> systemMainLoop();
// The process's file watching over its main loop: inotify on Linux, a look at intervals on a Mac.
std::unique_ptr<FileWatching> systemFileWatching(MainLoop& loop);
// Connects the agent to the session's wake and unlock news where they come on their own (logind
// on Linux); empty where they come with the window system (a Mac).
std::function<std::unique_ptr<WorkspaceEventNotifying>()> systemSessionEvents(
    MainLoop& loop, const EnvironmentLookup& environment);
// Where the agent finds the build's telemetry settings: the file beside this binary on Linux, the
// bundle's information dictionary on a Mac.
void addAgentTelemetrySettings(ApplicationConfiguration& configuration);

// The desktop's own notifications, where the session has them: the notification server of a
// Linux desktop (over the main loop's bus), the notification center of a Mac for a process that
// runs inside an application bundle. Nothing where there are none; the agent prints its
// notifications either way. Loop thread only; destroy what it returns before `loop`.
std::unique_ptr<UserNotificationDelivering> connectDesktopNotifications(MainLoop& loop);
// What the desktop's settings say about motion and transparency, where the system tells (the
// settings portal on Linux); nothing elsewhere, which means the defaults.
std::unique_ptr<DisplayOptionsReading> connectDisplayOptions(MainLoop& loop);

}  // namespace stowmere

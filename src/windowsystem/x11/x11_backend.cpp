/*
 * Builds the X11 backend. Every part lives in one shared object whose members are constructed in
 * declaration order, with the connection first. The returned backend holds raw pointers into that
 * object, and its owner field keeps the object alive. The window system is wired to the
 * application identifier both to name a client's application and to remember the clients it reads.
 */
#include "windowsystem/x11/x11_backend.h"

#include <unistd.h>

#include "platform/linux/process_table.h"
#include "windowsystem/x11/x11_applications.h"
#include "windowsystem/x11/x11_display_changes.h"
#include "windowsystem/x11/x11_screens.h"
#include "windowsystem/x11/x11_space_creator.h"
#include "windowsystem/x11/x11_window_manager.h"
#include "windowsystem/x11/x11_windows.h"

namespace stowmere {
namespace {

using namespace x11;

// Members in build order: everything refers to the connection, which goes last.
struct X11BackendParts {
  // processes is not listed here but is declared before applications, so it is already
  // default-constructed when applications takes it.
  X11BackendParts(const std::string& display, X11BackendServices services)
      : connection(display),
        windowSystem(connection),
        screens(connection),
        spaceCreator(connection, services.clock),
        applications(desktopEntryFolders(services.environment), processes),
        workspace(applications, services.environment),
        identifier(connection, applications, services.clock),
        launcher(connection, workspace, identifier, services.clock),
        sessionEvents(std::move(services.sessionEvents)) {
    // Both lambdas capture this, so they refer to members of this parts object.
    windowSystem.setClientIdentity(
        [this](const ClientWindow& client) { return identifier.identityOf(client); });
    windowSystem.setClientsObserver(
        [this](const std::vector<ClientWindow>& clients) { identifier.rememberClients(clients); });
    // Without a main loop no display-change watcher is made, and backend.displayChanges stays
    // null. The watcher gets the display name, not `connection`.
    if (services.descriptors != nullptr)
      displayChanges = std::make_unique<X11DisplayChanges>(display, *services.descriptors);
  }
  X11Connection connection;
  X11WindowSystem windowSystem;
  X11Screens screens;
  X11SpaceCreator spaceCreator;
  ProcProcessTable processes;
  DesktopApplications applications;
  LinuxWorkspace workspace;
  X11ApplicationIdentifier identifier;
  X11ApplicationLauncher launcher;
  std::unique_ptr<X11DisplayChanges> displayChanges;
  std::unique_ptr<WorkspaceEventNotifying> sessionEvents;
};

}  // namespace

WindowSystemBackend connectX11(const std::string& display, X11BackendServices services) {
  // Construction failures, such as WindowSystemUnavailableError from the connection, propagate
  // from here before any backend is filled in.
  auto parts = std::make_shared<X11BackendParts>(display, std::move(services));
  WindowSystemBackend backend;
  backend.windowSystem = &parts->windowSystem;
  backend.launcher = &parts->launcher;
  backend.spaceCreator = &parts->spaceCreator;
  backend.applicationIdentifier = &parts->identifier;
  backend.screens = &parts->screens;
  backend.finderDocuments = nullptr;
  backend.displayChanges = parts->displayChanges.get();
  backend.workspaceEvents = parts->sessionEvents.get();
  backend.windowManager = [connection = &parts->connection] {
    return describeWindowManager(readWindowManagerName(*connection));
  };
  backend.ownProcessIdentifier = getpid();
  // Moved last: the pointers above point into the shared object, which moving the shared pointer
  // doesn't relocate.
  backend.owner = std::move(parts);
  return backend;
}

}  // namespace stowmere

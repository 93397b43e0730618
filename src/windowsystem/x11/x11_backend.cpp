#include "windowsystem/x11/x11_backend.h"

#include <unistd.h>

#include "windowsystem/x11/x11_display_changes.h"
#include "windowsystem/x11/x11_screens.h"
#include "windowsystem/x11/x11_space_creator.h"
#include "windowsystem/x11/x11_windows.h"

namespace stowmere {
namespace {

using namespace x11;

// Stand-in application identity until desktop entries are read: an application is the class of
// its windows' WM_CLASS, found through the windows that carry its process identifier.
class WindowClassIdentifier final : public ApplicationIdentifying {
 public:
  explicit WindowClassIdentifier(X11Connection& connection) : connection_(connection) {}
  std::optional<std::string> bundleIdentifierForProcess(std::int32_t processIdentifier) override {
    try {
      for (const auto& client : readClientWindows(connection_, readClientList(connection_))) {
        if (client.exists && client.pid == processIdentifier && !client.windowClass.empty())
          return client.windowClass;
      }
    } catch (const Failure&) {
    }
    return std::nullopt;
  }

 private:
  X11Connection& connection_;
};

// Stand-in launcher until desktop entries can be started: it knows which applications run (by
// window class) and opens nothing, so a layout's missing applications are reported as not
// opened.
class NothingLaunchable final : public ApplicationLaunching {
 public:
  explicit NothingLaunchable(X11Connection& connection) : connection_(connection) {}
  bool isApplicationRunning(const std::string& bundleIdentifier) override {
    try {
      for (const auto& client : readClientWindows(connection_, readClientList(connection_))) {
        if (client.exists && client.windowClass == bundleIdentifier) return true;
      }
    } catch (const Failure&) {
    }
    return false;
  }
  std::set<std::string> launchApplications(const std::vector<std::string>&,
                                           const RestoreCancellationToken&, double) override {
    return {};
  }
  std::set<std::string> openFinderFolders(const std::vector<WindowPlacement>&,
                                          const RestoreCancellationToken&) override {
    return {};
  }

 private:
  X11Connection& connection_;
};

// Members in build order: everything refers to the connection, which goes last.
struct X11BackendParts {
  X11BackendParts(const std::string& display, Clock& clock, DescriptorWatching* descriptors)
      : connection(display),
        windowSystem(connection),
        screens(connection),
        spaceCreator(connection, clock),
        identifier(connection),
        launcher(connection) {
    if (descriptors != nullptr)
      displayChanges = std::make_unique<X11DisplayChanges>(display, *descriptors);
  }
  X11Connection connection;
  X11WindowSystem windowSystem;
  X11Screens screens;
  X11SpaceCreator spaceCreator;
  WindowClassIdentifier identifier;
  NothingLaunchable launcher;
  std::unique_ptr<X11DisplayChanges> displayChanges;
};

}  // namespace

WindowSystemBackend connectX11(const std::string& display, Clock& clock,
                               DescriptorWatching* descriptors) {
  auto parts = std::make_shared<X11BackendParts>(display, clock, descriptors);
  WindowSystemBackend backend;
  backend.windowSystem = &parts->windowSystem;
  backend.launcher = &parts->launcher;
  backend.spaceCreator = &parts->spaceCreator;
  backend.applicationIdentifier = &parts->identifier;
  backend.screens = &parts->screens;
  backend.finderDocuments = nullptr;
  backend.displayChanges = parts->displayChanges.get();
  backend.workspaceEvents = nullptr;
  backend.ownProcessIdentifier = getpid();
  backend.owner = std::move(parts);
  return backend;
}

}  // namespace stowmere

#include "windowsystem/world/world_backend.h"

#include "windowsystem/world/world_display_changes.h"
#include "windowsystem/world/world_services.h"

namespace stowmere {
namespace {

struct WorldBackendParts {
  WorldBackendParts(std::shared_ptr<WorldAccessing> access, Scheduler& mainLoop)
      : world(std::move(access)), services(*world), displayChanges(*world, mainLoop) {}
  std::shared_ptr<WorldAccessing> world;
  WorldServices services;
  WorldDisplayChanges displayChanges;
};

}  // namespace

WindowSystemBackend worldBackend(std::shared_ptr<WorldAccessing> world, Scheduler& mainLoop) {
  auto parts = std::make_shared<WorldBackendParts>(std::move(world), mainLoop);
  auto& services = parts->services;
  WindowSystemBackend backend;
  backend.windowSystem = &services.windowSystem;
  backend.launcher = &services.launcher;
  backend.spaceCreator = &services.spaceCreator;
  backend.applicationIdentifier = &services.applicationIdentifier;
  backend.screens = &services.screens;
  backend.finderDocuments = &services.finderDocuments;
  backend.displayChanges = &parts->displayChanges;
  // No window of a World belongs to this process, so undo may touch every one of them.
  backend.ownProcessIdentifier = 0;
  backend.owner = std::move(parts);
  return backend;
}

}  // namespace stowmere

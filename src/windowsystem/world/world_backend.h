#pragma once

// The window-system bundle over a World: how the simulated desktop and the in-memory test
// desktop plug into the application the way a real window system does.

#include <memory>

#include "platform/scheduler.h"
#include "windowsystem/window_system_backend.h"
#include "windowsystem/world/world_access.h"

namespace stowmere {

// Every service of the bundle answers from `world`, which the bundle keeps alive. Display changes
// are looked for on `mainLoop`.
WindowSystemBackend worldBackend(std::shared_ptr<WorldAccessing> world, Scheduler& mainLoop);

}  // namespace stowmere

#pragma once

// The window-system bundle over a World: how the simulated desktop and the in-memory test
// desktop plug into the application the way a real window system does.

#include <functional>
#include <memory>

#include "platform/scheduler.h"
#include "windowsystem/window_system_backend.h"
#include "windowsystem/world/world_access.h"

namespace stowmere {

// Arranges for `worldMayHaveChanged` to be called on the main loop whenever the world may have
// changed (a watch on its file, a listener on it). What it returns keeps that arrangement; it is
// destroyed with the backend, and no call may come after.
using WorldChangeSubscribing =
    std::function<std::shared_ptr<void>(std::function<void()> worldMayHaveChanged)>;

// Every service of the bundle answers from `world`, which the bundle keeps alive; its display
// changes and wake and unlock events come as `subscribe` tells of changes.
WindowSystemBackend worldBackend(std::shared_ptr<WorldAccessing> world,
                                 const WorldChangeSubscribing& subscribe);

// Over an in-memory world: its change listener hands the news to `mainLoop`.
WindowSystemBackend worldBackend(std::shared_ptr<InMemoryWorld> world, Scheduler& mainLoop);

}  // namespace stowmere

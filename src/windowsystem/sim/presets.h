#pragma once

#include <optional>
#include <string_view>

#include "windowsystem/world/world.h"

namespace stowmere {

// A believable, well-behaved machine: two displays of different size and position, three and
// two Desktops, a full-screen Space, ten windows of six applications (two Finder windows showing
// folders) and an installed application that is not running. Every window can be moved and
// sized, and every application reopens its windows when launched again.
World demoWorld();
// One display with one Desktop, Finder running without windows.
World emptyWorld();
// The preset of that name ("demo", "empty").
std::optional<World> presetWorld(std::string_view name);

}  // namespace stowmere

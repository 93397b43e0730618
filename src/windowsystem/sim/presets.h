#pragma once

#include <optional>
#include <string_view>

#include "windowsystem/world/world.h"

namespace stowmere {

// The displays of the demo world: the built-in display (the main one) and a studio display.
inline constexpr const char* demoBuiltInDisplayUUID = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
inline constexpr const char* demoStudioDisplayUUID = "9A1B7F3C-5E2D-4F6A-8B1C-3D4E5F6A7B8C";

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

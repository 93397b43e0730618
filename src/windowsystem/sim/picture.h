#pragma once

// What `sim show` prints: a readable picture of the desktop for people, and the snapshot records
// for scripts.

#include <nlohmann/json.hpp>
#include <string>

#include "platform/clock.h"
#include "windowsystem/world/world.h"

namespace stowmere {

// Displays in reading order with their Desktops and windows, then what is not connected, what
// is not running and what is about to happen.
std::string renderPicture(const World& world, WallTime now);

// {"displays", "spaces", "windows"}: the snapshot records in their JSON forms, every key.
nlohmann::json snapshotJson(const World& world);

}  // namespace stowmere

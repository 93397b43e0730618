#pragma once

// The simulated desktop's file format: one JSON object holding a whole World. Keys are dashed;
// displays and windows use the keys of the snapshot records where they mean the same thing.
// Reading is lenient where a hand-written world benefits (most keys have defaults) and strict
// about types: a value of the wrong type is a DecodingError naming the key. docs/simulator.md
// describes every key.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "windowsystem/world/world.h"

namespace stowmere {

inline constexpr std::string_view worldFormatName = "stowmere-simulated-desktop";

nlohmann::json worldToJson(const World& world);
World worldFromJson(const nlohmann::json& object);

std::string encodeWorld(const World& world);
World decodeWorld(std::string_view text);
// The world as decoding its encoding gives it back (times in whole milliseconds), without the
// text: what a writer may keep in place of reading its own file again.
World inStoredPrecision(World world);

}  // namespace stowmere

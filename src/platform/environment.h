#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace stowmere {

// Reads an environment variable; injected so that tests choose what the process "sees".
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The real process environment.
EnvironmentLookup processEnvironment();

}  // namespace stowmere

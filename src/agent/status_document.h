#pragma once

// What the agent says about itself and its desktop: the status document a status request is
// answered with (and `status --json` prints in-process), and the desktop its greeting names.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/model_context.h"
#include "app/window_system_backends.h"
#include "platform/environment.h"

namespace stowmere::agent {

// The desktop a window system choice works on, as the agent's greeting names it:
// "sim:/absolute/world.json", "x11:DISPLAY", "macos"; nothing when none was chosen.
std::optional<std::string> desktopIdentity(const WindowSystemChoice& choice,
                                           const EnvironmentLookup& environment);

// What `status --json` prints (without a notice): the runtime, the setup conditions, the
// displays and the window system. The agent answers a status request with it.
nlohmann::json statusDocument(const AppModelState& state, const WindowSystemChoice& choice);

}  // namespace stowmere::agent

#pragma once

#include <nlohmann/json.hpp>

namespace stowmere {

// The main bundle's telemetry settings ("StowmereTelemetryEnabled", "StowmerePostHogProjectToken",
// "StowmerePostHogHost", "StowmereTelemetryEnvironment") as the JSON object
// `productTelemetryConfiguration` reads; a key of another type is left out (Apple platforms only).
nlohmann::json mainBundleTelemetrySettings();

}  // namespace stowmere

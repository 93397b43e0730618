#pragma once

// Where and whether this build sends telemetry. The four settings come with the build: on macOS
// from the application bundle's information dictionary, on Linux from a settings file the build
// puts beside the binary. Both are read as one JSON object with the same keys and the same rules;
// any setting that is missing or malformed means the build sends nothing.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "model/url.h"

namespace stowmere {

struct ProductTelemetryConfiguration {
  enum class Environment { debug, beta, production };

  std::string projectToken;
  Url host;
  Environment environment = Environment::production;

  friend bool operator==(const ProductTelemetryConfiguration&,
                         const ProductTelemetryConfiguration&) = default;
};

// The release the events name; a part left empty is not sent.
struct TelemetryRelease {
  std::string version;  // "release_version"
  std::string build;    // "release_build"
};

// "debug", "beta" or "production".
std::string_view environmentName(ProductTelemetryConfiguration::Environment environment);

// The analytics service's public project key: "phc_" and one or more ASCII letters, digits,
// underscores or hyphens. Also what keeps a token from naming anything but one folder.
bool isProjectToken(std::string_view token);

// The configuration the settings describe, or nothing:
// - "StowmereTelemetryEnabled": true, a number that is not 0, or a string that trimmed and
//   lower-cased is "1", "true" or "yes";
// - "StowmerePostHogProjectToken": a project key (above);
// - "StowmerePostHogHost": an https URL with a host and without a user name or password;
// - "StowmereTelemetryEnvironment": "debug", "beta" or "production", in any case.
std::optional<ProductTelemetryConfiguration> productTelemetryConfiguration(
    const nlohmann::json& settings);

// The settings file's configuration. A file that is missing, unreadable or not a JSON object
// means no configuration, like a setting that is missing.
std::optional<ProductTelemetryConfiguration> readProductTelemetryConfiguration(
    const std::filesystem::path& settingsFile);

// The name of the settings file the build puts beside each binary that may send telemetry.
inline constexpr std::string_view kTelemetrySettingsFileName = "stowmere-telemetry.json";

}  // namespace stowmere

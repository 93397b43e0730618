#pragma once

// Builds the telemetry the build's settings call for: the disabled service when they describe no
// configuration, otherwise the PostHog service with everything it runs on (the consent leases, the
// consent transport over libcurl, the client with its queue and its own upload worker).

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/scheduler.h"
#include "telemetry/product_telemetry.h"
#include "telemetry/telemetry_configuration.h"

namespace stowmere {

struct ProductTelemetrySettings {
  // The build's settings file; empty or without a valid configuration: no telemetry.
  std::filesystem::path settingsFile;
  // The queue's parent folder: the user's application data folder.
  std::filesystem::path dataFolder;
  std::string applicationIdentifier;
  TelemetryRelease release;
  // Certificate authorities the transport trusts instead of the system's; only tests set it.
  std::filesystem::path certificateAuthorityFile;
  // The build's settings where they are not in a file (a Mac bundle's information dictionary);
  // they take the place of `settingsFile`.
  std::optional<nlohmann::json> settingsValues;
};

std::unique_ptr<ProductTelemetryServicing> makeProductTelemetry(
    const ProductTelemetrySettings& settings, Scheduler& mainLoop, Clock& clock);

}  // namespace stowmere

/*
 * Registers the three location options on a CLI11 app and turns the parsed values into an
 * application configuration, leaving every other field at its default.
 */
#include "app/command_line_options.h"

#include <CLI/CLI.hpp>

#include "app/window_system_backends.h"

namespace stowmere {

void addLocationOptions(CLI::App& app, LocationOptions& options) {
  const auto backends = windowSystemBackends();
  const auto syntax = backendSyntax(backends);
  app.add_option("--window-system", options.windowSystem, syntax)
      ->check([backends, syntax](const std::string& value) {
        return findBackend(value, backends) ? std::string()
                                            : "expected " + syntax + ", got " + value;
      });
  app.add_option("--data-dir", options.dataDir, "the layout folder");
  app.add_option("--config-dir", options.configDir, "the preferences folder");
}

ApplicationConfiguration configurationFor(const LocationOptions& options) {
  ApplicationConfiguration configuration;
  configuration.windowSystem = options.windowSystem;
  configuration.profilesDirectory = options.dataDir;
  configuration.configDirectory = options.configDir;
  return configuration;
}

}  // namespace stowmere

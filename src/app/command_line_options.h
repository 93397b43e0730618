#pragma once

// The options that say which desktop and which folders the application works on, shared by the
// command-line tool and the panel app: `--window-system`, `--data-dir` and `--config-dir`.

#include <string>

#include "app/application.h"

namespace CLI {
class App;
}

namespace stowmere {

struct LocationOptions {
  std::string windowSystem;  // "", "macos", "x11" or "sim:PATH"
  std::string dataDir;       // the layout folder; "" for the default
  std::string configDir;     // the preferences folder; "" for the default
};

// Adds the three options to `app`, stored into `options`; a window system that no backend of this
// build knows is a usage error.
void addLocationOptions(CLI::App& app, LocationOptions& options);

// The configuration the options describe (everything else as by default).
ApplicationConfiguration configurationFor(const LocationOptions& options);

}  // namespace stowmere

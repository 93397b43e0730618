#pragma once

#include <filesystem>

#include "platform/environment.h"

namespace stowmere {

enum class LocationConvention { xdg, macOS };

// The convention of the system this build runs on.
LocationConvention nativeLocationConvention();

// The layout folder: $XDG_DATA_HOME/Stowmere/Profiles (default ~/.local/share/…) under XDG;
// ~/Library/Application Support/Stowmere/Profiles on macOS. A SystemError when the home folder
// is unknown.
std::filesystem::path defaultProfilesDirectory(const EnvironmentLookup& environment,
                                               LocationConvention convention);

// The preferences folder: $XDG_CONFIG_HOME/stowmere (default ~/.config/stowmere) under XDG;
// ~/Library/Preferences on macOS.
std::filesystem::path defaultConfigDirectory(const EnvironmentLookup& environment,
                                             LocationConvention convention);

// The folder of the session's autostart entries: $XDG_CONFIG_HOME/autostart (default
// ~/.config/autostart); `withoutHome` when neither tells where the user's configuration is.
std::filesystem::path defaultAutostartDirectory(const EnvironmentLookup& environment,
                                                const std::filesystem::path& withoutHome);

}  // namespace stowmere

#pragma once

#include <filesystem>
#include <string_view>

#include "model/errors.h"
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

// The user's folder for applications' data: $XDG_DATA_HOME (default ~/.local/share) under XDG;
// ~/Library/Application Support on macOS. A SystemError when the home folder is unknown.
std::filesystem::path defaultApplicationDataDirectory(const EnvironmentLookup& environment,
                                                      LocationConvention convention);

// The preferences folder: $XDG_CONFIG_HOME/stowmere (default ~/.config/stowmere) under XDG;
// ~/Library/Preferences on macOS.
std::filesystem::path defaultConfigDirectory(const EnvironmentLookup& environment,
                                             LocationConvention convention);

// The folder of the session's autostart entries: $XDG_CONFIG_HOME/autostart (default
// ~/.config/autostart); `withoutHome` when neither tells where the user's configuration is.
std::filesystem::path defaultAutostartDirectory(const EnvironmentLookup& environment,
                                                const std::filesystem::path& withoutHome);

// This process's executable file; empty when the system can't tell.
std::filesystem::path executablePath();

// A folder for the agent's runtime files that is not safely this user's own: a symbolic link,
// not a folder, or owned by someone else.
class UnsafeRuntimeFolderError final : public DescribedFailure {
 public:
  using DescribedFailure::DescribedFailure;
};

// The lock file that keeps one agent per user and layout folder:
// $XDG_RUNTIME_DIR/stowmere/agent-HASH.lock, or /tmp/stowmere-UID/agent-HASH.lock without
// XDG_RUNTIME_DIR, where HASH is 16 lowercase hex digits of the FNV-1a hash of the layout
// folder's absolute, lexically normal path. Creates the folder (mode 0700); one the user owns
// with a looser mode is tightened to 0700. UnsafeRuntimeFolderError when the folder is a
// symbolic link, not a folder, or not the user's; SystemError when it can't be created.
std::filesystem::path agentLockPath(const EnvironmentLookup& environment,
                                    const std::filesystem::path& profilesFolder);

// The lock file that keeps one agent per desktop, whatever its layout folder (two would both react
// to the same wake and move the same windows): desktop-HASH.lock beside the folder's lock, where
// HASH is the FNV-1a hash of the desktop as the agent's greeting names it ("x11::0",
// "sim:/abs/world.json"). Makes the folder as `agentLockPath` does.
std::filesystem::path agentDesktopLockPath(const EnvironmentLookup& environment,
                                           std::string_view desktop);

// The agent's socket beside its lock file: agent-HASH.sock. Creates nothing: the agent makes the
// folder when it takes the lock, and a client finds no socket where there is no folder.
std::filesystem::path agentSocketPath(const EnvironmentLookup& environment,
                                      const std::filesystem::path& profilesFolder);

}  // namespace stowmere

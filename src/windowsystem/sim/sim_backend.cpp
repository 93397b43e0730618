/*
 * Connects a window-system backend to a world file. The file's existence is checked up front, so a
 * missing file gets an error that names the command creating it. worldBackend then receives a
 * WorldFile for the path and a factory that watches that same path.
 */
#include "windowsystem/sim/sim_backend.h"

#include "model/localization.h"
#include "windowsystem/sim/world_file.h"
#include "windowsystem/world/world_backend.h"

namespace stowmere {

WindowSystemBackend connectSimulatedDesktop(const std::filesystem::path& path,
                                            FileSystemAccessing& fileSystem, FileLocking& locking,
                                            Clock& clock, FileWatching& fileWatching) {
  if (!fileSystem.status(path).exists) {
    throw WindowSystemUnavailableError(
        localized("The simulated desktop “{}” doesn’t exist; “stowmere sim init {}” creates it.",
                  path.string(), path.string()));
  }
  return worldBackend(std::make_shared<WorldFile>(path, fileSystem, locking, clock),
                      [&fileWatching, path](std::function<void()> worldMayHaveChanged) {
                        return std::make_shared<FileWatch>(
                            fileWatching.watch(path, std::move(worldMayHaveChanged)));
                      });
}

}  // namespace stowmere

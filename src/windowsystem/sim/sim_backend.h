#pragma once

// The simulated desktop as a window-system backend: `--window-system sim:PATH`.

#include <filesystem>

#include "platform/clock.h"
#include "platform/file_locking.h"
#include "platform/file_system.h"
#include "platform/file_watching.h"
#include "windowsystem/window_system_backend.h"

namespace stowmere {

// Connects to the simulated desktop kept in the world file at `path`. WindowSystemUnavailableError
// when there is no such file (`stowmere sim init PATH` creates one); a file that is not a
// simulated desktop fails later, on first use, with the error that names it. Its display changes
// and wake and unlock events are read when `fileWatching` reports the file replaced (other
// processes, such as `stowmere sim`, change it).
WindowSystemBackend connectSimulatedDesktop(const std::filesystem::path& path,
                                            FileSystemAccessing& fileSystem, FileLocking& locking,
                                            Clock& clock, FileWatching& fileWatching);

}  // namespace stowmere

#pragma once

// What the machine provides, as one record: the file system and its locks, time, the main loop
// and the background runner, file watching and the environment the defaults are read from, and,
// for the agent, the main loop's descriptor watches and the session's wake and unlock news. The
// entry point makes it (or a test, from its fakes); the application is built over it and a window
// system connects over it. Everything it names outlives what is built over it.

#include <functional>
#include <memory>

#include "platform/background_runner.h"
#include "platform/clock.h"
#include "platform/descriptor_watching.h"
#include "platform/environment.h"
#include "platform/file_locking.h"
#include "platform/file_system.h"
#include "platform/file_watching.h"
#include "platform/scheduler.h"
#include "platform/workspace_events.h"

namespace stowmere {

struct PlatformServices {
  FileSystemAccessing& fileSystem;
  FileLocking& fileLocking;
  Clock& clock;
  Scheduler& mainLoop;
  BackgroundRunning& background;
  FileWatching& fileWatching;
  EnvironmentLookup environment;
  // The main loop's descriptor watches, for window systems that read a socket of their own (X11's
  // display changes); null where there are none (tests, and one-shot commands, which hear no
  // news): such a window system then announces no display changes.
  DescriptorWatching* descriptors = nullptr;
  // Connects to the session's wake and unlock news (logind on Linux); empty, or answering null,
  // where there is none.
  std::function<std::unique_ptr<WorkspaceEventNotifying>()> sessionEvents{};
};

}  // namespace stowmere

#pragma once

// The application as a process on this machine builds it: over the real file system and its
// locks, the system clock, the system's main loop (sd-event on Linux, poll(2) elsewhere), file
// watching (inotify on Linux, a look at intervals elsewhere) and a worker thread, and, for the
// agent, the window system's display news, wake and unlock (logind's on Linux; on a Mac they come
// with the window system) and, on a Mac, Sparkle for updates. The command-line tool's commands,
// `stowmere run` and the panel app all build theirs here, through the one composition root.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/application.h"
#include "platform/main_loop.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/thread_background_runner.h"
#ifdef __linux__
#include "platform/linux/inotify_file_watching.h"
#else
#include "platform/posix/polling_file_watching.h"
#endif
#ifdef __APPLE__
#include "updates/macos/sparkle_updater.h"
#endif

namespace stowmere {

struct SessionOptions {
  std::string windowSystem;  // as given with --window-system; "" lets the environment decide
  std::filesystem::path dataDir;
  std::filesystem::path configDir;
  // Build the store alone when there is no usable window system (commands on stored layouts).
  bool storeWithoutWindowSystem = false;
  // The agent: automatic checks, display news, wake and unlock.
  bool runsAgent = false;
  ServiceReplacements replacements{};
  // What the session starts at login when the user turns that on; empty: `stowmere run`.
  std::string loginCommand{};
};

class ApplicationSession {
 public:
  // The machine's services; the application comes with `start`.
  explicit ApplicationSession(EnvironmentLookup environment);
  // Both at once.
  ApplicationSession(SessionOptions options, EnvironmentLookup environment);
  ~ApplicationSession();
  ApplicationSession(const ApplicationSession&) = delete;
  ApplicationSession& operator=(const ApplicationSession&) = delete;

  // Builds the application and so starts its model. Services that need the main loop (the
  // panel's overlay) are made before, over `loop()`, and given as replacements.
  void start(SessionOptions options);
  // Ends the application before the services given to `start` go away.
  void end() { application_.reset(); }

  StowmereApplication& application() { return *application_; }
  AppModel& model() { return application_->model(); }
  const WindowSystemChoice& windowSystemChoice() const {
    return application_->windowSystemChoice();
  }
  MainLoop& loop() { return loop_; }
  FileWatching& fileWatching() { return fileWatching_; }
  const EnvironmentLookup& environment() const { return environment_; }

 private:
  EnvironmentLookup environment_;
  SystemClock clock_;
  MainLoop loop_;
  PosixFileSystem fileSystem_;
  PosixFileLocking fileLocking_;
#ifdef __linux__
  InotifyFileWatching fileWatching_{loop_};
#else
  PollingFileWatching fileWatching_{loop_};
#endif
#ifdef __APPLE__
  SparkleSoftwareUpdates softwareUpdates_;
#endif
  ThreadBackgroundRunner background_{loop_};
  std::unique_ptr<StowmereApplication> application_;
};

// The layout folder the options name (or the default one), for the one-agent-per-folder rule and
// the agent's socket.
std::filesystem::path profilesFolder(const std::filesystem::path& dataDir,
                                     const EnvironmentLookup& environment);

}  // namespace stowmere

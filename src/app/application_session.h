#pragma once

// The application as a process on this machine builds it: over the real file system and its
// locks, the system clock, the system's main loop and a worker thread, and the system's own file
// watching; for the agent also the main loop's descriptor watches, the session's wake and unlock
// news and the build's telemetry settings (composition.h says what each system supplies). The
// command-line tool's commands, `stowmere run` and the panel app all build theirs here, through
// the one composition.

#include <filesystem>
#include <memory>

#include "app/application.h"
#include "platform/main_loop.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/thread_background_runner.h"

namespace stowmere {

class ApplicationSession {
 public:
  // The machine's services; the application comes with `start`.
  explicit ApplicationSession(EnvironmentLookup environment);
  // Both at once.
  ApplicationSession(ApplicationConfiguration configuration, ServiceReplacements replacements,
                     EnvironmentLookup environment);
  ~ApplicationSession();
  ApplicationSession(const ApplicationSession&) = delete;
  ApplicationSession& operator=(const ApplicationSession&) = delete;

  // Builds the application and so starts its model. Services that need the main loop (the
  // panel's overlay) are made before, over `loop()`, and given as replacements.
  void start(ApplicationConfiguration configuration, ServiceReplacements replacements = {});
  // Ends the application before the services given to `start` go away.
  void end() { application_.reset(); }

  StowmereApplication& application() { return *application_; }
  AppModel& model() { return application_->model(); }
  const WindowSystemChoice& windowSystemChoice() const {
    return application_->windowSystemChoice();
  }
  MainLoop& loop() { return *loop_; }
  FileWatching& fileWatching() { return *fileWatching_; }
  const EnvironmentLookup& environment() const { return environment_; }

 private:
  EnvironmentLookup environment_;
  SystemClock clock_;
  std::unique_ptr<MainLoop> loop_;
  PosixFileSystem fileSystem_;
  PosixFileLocking fileLocking_;
  std::unique_ptr<FileWatching> fileWatching_;
  ThreadBackgroundRunner background_{*loop_};
  std::unique_ptr<StowmereApplication> application_;
};

// The layout folder the options name (or the default one), for the one-agent-per-folder rule and
// the agent's socket.
std::filesystem::path profilesFolder(const std::filesystem::path& dataDir,
                                     const EnvironmentLookup& environment);

}  // namespace stowmere

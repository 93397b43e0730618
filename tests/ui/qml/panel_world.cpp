/*
 * Writes the demo world to a world file in a folder and points a configuration's window system,
 * layouts and config at that folder. PanelWorld builds its session from that configuration, with
 * in-memory preferences replacing the stored ones. It then drives the session's loop from Qt's
 * loop and forwards each model change to the bridge until destruction.
 */
#include "panel_world.h"

#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/sim/world_file.h"

namespace stowmere::testing {

ApplicationConfiguration demoDesktopSession(const std::filesystem::path& folder) {
  const auto world = folder / "world.json";
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  WorldFile::create(world, demoWorld(), fileSystem, locking);
  ApplicationConfiguration configuration;
  configuration.windowSystem = "sim:" + world.string();
  configuration.profilesDirectory = folder / "layouts";
  configuration.configDirectory = folder / "config";
  return configuration;
}

PanelWorld::PanelWorld()
    : preferences_({{std::string(preferenceKeys::onboardingStepVersion1), std::int64_t{3}}}) {
  ServiceReplacements replacements;
  replacements.preferences = &preferences_;
  session_ = std::make_unique<ApplicationSession>(demoDesktopSession(folder_.path()), replacements,
                                                  processEnvironment());
  // The driver rethrows any exception a task throws, so a failing task fails the test instead of
  // being swallowed.
  driver_ = std::make_unique<qt::MainLoopDriver>(
      session_->loop(), [](const std::exception_ptr& error) { std::rethrow_exception(error); });
  bridge_ = std::make_unique<qt::PanelBridge>(model(), session_->loop());
  model().setChangeHandler([this] { bridge_->modelChanged(); });
  // Start-up notices describe the start, not what follows.
  model().dismissNotice();
}

// The handler is cleared first because bridge_ is destroyed before session_ (reverse declaration
// order), and otherwise a late model change would call into a destroyed bridge.
PanelWorld::~PanelWorld() { model().setChangeHandler({}); }

}  // namespace stowmere::testing

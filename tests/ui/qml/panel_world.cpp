#include "panel_world.h"

#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/sim/world_file.h"

namespace stowmere::testing {

SessionOptions demoDesktopSession(const std::filesystem::path& folder) {
  const auto world = folder / "world.json";
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  WorldFile::create(world, demoWorld(), fileSystem, locking);
  SessionOptions options;
  options.windowSystem = "sim:" + world.string();
  options.dataDir = folder / "layouts";
  options.configDir = folder / "config";
  return options;
}

PanelWorld::PanelWorld()
    : preferences_({{std::string(preferenceKeys::onboardingStepVersion1), std::int64_t{3}}}) {
  auto options = demoDesktopSession(folder_.path());
  options.replacements.preferences = &preferences_;
  session_ = std::make_unique<ApplicationSession>(std::move(options), processEnvironment());
  driver_ = std::make_unique<qt::MainLoopDriver>(
      session_->loop(), [](const std::exception_ptr& error) { std::rethrow_exception(error); });
  bridge_ = std::make_unique<qt::PanelBridge>(model(), session_->loop());
  model().setChangeHandler([this] { bridge_->modelChanged(); });
  // Start-up notices describe the start, not what follows.
  model().dismissNotice();
}

PanelWorld::~PanelWorld() { model().setChangeHandler({}); }

}  // namespace stowmere::testing

#pragma once

// The application the panel's Qt Quick tests and screenshots run: built through the one
// composition on a simulated desktop (the demo world) in a temporary folder, for a user who
// finished setup and has no layouts yet, with its main loop driven from Qt's and the dashboard's
// bridge over its model.

#include <filesystem>
#include <memory>

#include "app/application_session.h"
#include "app/preferences.h"
#include "support/temporary_folder.h"
#include "ui/qt/panel_bridge.h"
#include "ui/qt/main_loop_driver.h"

namespace stowmere::testing {

// The configuration of a session on a new demo simulated desktop in `folder` (world, layouts,
// preferences), for the Quick tests' worlds to start with their own replacements.
ApplicationConfiguration demoDesktopSession(const std::filesystem::path& folder);

class PanelWorld {
 public:
  PanelWorld();
  ~PanelWorld();
  PanelWorld(const PanelWorld&) = delete;
  PanelWorld& operator=(const PanelWorld&) = delete;

  qt::PanelBridge& bridge() { return *bridge_; }
  AppModel& model() { return session_->model(); }
  Scheduler& mainLoop() { return session_->loop(); }

 private:
  TemporaryFolder folder_;
  InMemoryPreferences preferences_;
  std::unique_ptr<ApplicationSession> session_;
  std::unique_ptr<qt::MainLoopDriver> driver_;
  std::unique_ptr<qt::PanelBridge> bridge_;
};

}  // namespace stowmere::testing

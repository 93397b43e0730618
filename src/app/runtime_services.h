#pragma once

// The working services the model runs on: the profile store and, where a window system could be
// connected, everything built over it (capture, the restore engine, the Desktop creator, the
// screens). The application's composition builds them; the model asks for them once at start.

#include <functional>
#include <memory>

#include "capture/profile_capture_service.h"
#include "platform/screens.h"
#include "platform/workspace_events.h"
#include "restore/restore_engine.h"
#include "storage/profile_storing.h"
#include "windowsystem/display_change_notifying.h"
#include "windowsystem/space_creating.h"
#include "windowsystem/window_manager.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {

// Every pointer is null or valid while `owner` lives. A runtime has either all window-system
// services or none; the store may exist without them (the layouts can be listed, renamed and
// deleted without a desktop to act on).
struct RuntimeServices {
  ProfileStoring* profileStore = nullptr;
  WindowSystemControlling* windowSystem = nullptr;
  ProfileCaptureService* captureService = nullptr;
  RestoreEngine* restoreEngine = nullptr;
  SpaceCreating* spaceCreator = nullptr;
  ScreenReading* screens = nullptr;
  // For the display monitor; null where the window system does not announce changes.
  DisplayChangeNotifying* displayChanges = nullptr;
  // For the wake and unlock monitors; null where the system announces neither.
  WorkspaceEventNotifying* workspaceEvents = nullptr;
  // Which window manager runs; null where the window system has none of its own.
  std::function<WindowManagerDescription()> windowManager;
  std::shared_ptr<void> owner;
};

class RuntimeServicesConfiguring {
 public:
  virtual ~RuntimeServicesConfiguring() = default;
  // Fails with the reason the runtime can't be built (the store's folder refused, the window
  // system unavailable); the model then runs without any of it and shows why.
  virtual RuntimeServices configureRuntimeServices() = 0;
};

}  // namespace stowmere

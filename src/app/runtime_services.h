#pragma once

// The working services the model runs on: the profile store and, where a window system could be
// connected, its backend and everything built over it (capture, the restore engine). The
// application's composition builds them; the model asks for them once at start.

#include <memory>

#include "capture/profile_capture_service.h"
#include "restore/restore_engine.h"
#include "storage/profile_storing.h"
#include "windowsystem/window_system_backend.h"

namespace stowmere {

// Every pointer is null or valid while `owner` lives. A runtime has either all window-system
// services or none; the store may exist without them (the layouts can be listed, renamed and
// deleted without a desktop to act on).
struct RuntimeServices {
  ProfileStoring* profileStore = nullptr;
  // The connected window system; its members are all null when there is none.
  WindowSystemBackend backend;
  ProfileCaptureService* captureService = nullptr;
  RestoreEngine* restoreEngine = nullptr;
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

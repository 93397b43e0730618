#pragma once

// The working services the model runs on (profile store, window system, capture, restore engine,
// Desktop creator, screens) and the one place that chooses and builds them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "capture/profile_capture_service.h"
#include "platform/accessibility_trust.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/screens.h"
#include "restore/restore_engine.h"
#include "storage/profile_storing.h"
#include "windowsystem/space_creating.h"
#include "windowsystem/window_system_controlling.h"
#include "windowsystem/world/world_access.h"

namespace stowmere {

// What `configureRuntimeServices` built. Every pointer is null or valid while `owner` lives. A
// runtime has either all window-system services or none; the store may exist without them (the
// layouts can be listed, renamed and deleted without a desktop to act on).
struct RuntimeServices {
  ProfileStoring* profileStore = nullptr;
  WindowSystemControlling* windowSystem = nullptr;
  ProfileCaptureService* captureService = nullptr;
  RestoreEngine* restoreEngine = nullptr;
  SpaceCreating* spaceCreator = nullptr;
  ScreenReading* screens = nullptr;
  std::shared_ptr<void> owner;
};

class RuntimeServicesConfiguring {
 public:
  virtual ~RuntimeServicesConfiguring() = default;
  // Fails with the reason the runtime can't be built (the store's folder refused, the window
  // system unavailable); the model then runs without any of it and shows why.
  virtual RuntimeServices configureRuntimeServices() = 0;
};

// Which window system to run on: given on the command line, or found from the environment.
struct WindowSystemChoice {
  enum class Kind { none, fake, simulated, x11, macos };
  Kind kind = Kind::none;
  std::filesystem::path worldPath;  // simulated
  std::string reason;               // none: why nothing was chosen, as a sentence for the user
  friend bool operator==(const WindowSystemChoice&, const WindowSystemChoice&) = default;
};

// "sim:PATH", "x11" or "macos" as given; with nothing given, X11 when DISPLAY is set, otherwise
// none, with a reason that names `--window-system sim:PATH`. Never picks the simulated desktop
// by itself.
WindowSystemChoice chooseWindowSystem(std::string_view requested,
                                      const EnvironmentLookup& environment);

// The failure of a window system that was asked for but can't be used here.
class WindowSystemUnavailableError final : public DescribedFailure {
 public:
  using DescribedFailure::DescribedFailure;
};

struct RuntimeConfiguration {
  WindowSystemChoice windowSystem;
  std::filesystem::path profilesDirectory;
  // With no window system chosen: build the store alone instead of failing.
  bool storeWithoutWindowSystem = false;
  // The world of the `fake` window system; the caller keeps it to script the desktop.
  std::shared_ptr<WorldAccessing> fakeWorld;
  RestoreSettings restoreSettings;
  std::string bundleIdentifier = "app.stowmere.Stowmere";
};

// The composition root: builds the runtime for a configuration over the machine's file system,
// clock and accessibility trust.
class StowmereRuntimeConfigurator final : public RuntimeServicesConfiguring {
 public:
  StowmereRuntimeConfigurator(RuntimeConfiguration configuration, FileSystemAccessing& fileSystem,
                              Clock& clock, AccessibilityTrustChecking& accessibility);
  RuntimeServices configureRuntimeServices() override;

 private:
  RuntimeConfiguration configuration_;
  FileSystemAccessing& fileSystem_;
  Clock& clock_;
  AccessibilityTrustChecking& accessibility_;
};

}  // namespace stowmere

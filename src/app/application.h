#pragma once

// The composition of the whole application: the one place that builds it from a configuration
// and the platform's services. The command-line tool's one-shot commands, the agent, the tests'
// model harness and, later, the Qt app all build through it; a test replaces a service by naming
// its replacement in the configuration, never by wiring a copy.

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/app_model.h"
#include "app/window_system_backends.h"
#include "platform/background_runner.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_locking.h"
#include "platform/file_system.h"
#include "platform/file_watching.h"
#include "platform/logging.h"
#include "platform/scheduler.h"
#include "updates/app_update_controller.h"

namespace stowmere {

// What the machine provides, made by the entry point: the file system and its locks, time, the
// main loop and the background runner, file watching, and the environment the defaults are read
// from. All outlive the application.
struct PlatformServices {
  FileSystemAccessing& fileSystem;
  FileLocking& fileLocking;
  Clock& clock;
  Scheduler& mainLoop;
  BackgroundRunning& background;
  FileWatching& fileWatching;
  EnvironmentLookup environment;
  // The main loop's descriptor watches where it has them (the sd-event loop); null in tests.
  DescriptorWatching* descriptors = nullptr;
  // Connects to the session's wake and unlock news (logind); empty where there is none.
  std::function<std::unique_ptr<WorkspaceEventNotifying>()> sessionEvents;
  // The platform's application-update framework (Sparkle on macOS); null where the system's
  // package manager updates the application instead (Linux).
  SoftwareUpdaterCreating* softwareUpdates = nullptr;
};

// Services given instead of the platform's own; each one left null is built by the application.
struct ServiceReplacements {
  PreferencesStoring* preferences = nullptr;
  UserNotificationDelivering* notifications = nullptr;
  LaunchAtLoginServicing* loginItem = nullptr;
  ProductTelemetryServicing* telemetry = nullptr;
  SpaceOrderPolicyChecking* spaceOrder = nullptr;
  AccessibilityAccessRequesting* accessibility = nullptr;
  SystemSettingsOpening* systemSettings = nullptr;
  RestoreTransitionControlling* transition = nullptr;
  Logging* logging = nullptr;
};

struct ApplicationConfiguration {
  // As given with `--window-system` ("", "x11", "sim:PATH" …); "" lets the environment decide.
  std::string windowSystem;
  // Empty: the platform's default folders.
  std::filesystem::path profilesDirectory;
  std::filesystem::path configDirectory;
  // Commands on the stored layouts alone (list, rename …): when no window system was chosen or the
  // chosen one is not in this build or can't be reached, build the store alone instead of failing.
  bool storeWithoutWindowSystem = false;
  // Only the agent reacts to display changes (see AppModel).
  bool runsAutomaticChecks = true;
  WindowSystemBackendTable backends = windowSystemBackends();
  RestoreSettings restoreSettings;
  // The build's telemetry settings file (the agent and the app find theirs beside the binary);
  // empty: no telemetry, as for the one-shot commands, which must not touch the agent's queue.
  std::filesystem::path telemetrySettingsFile;
  // The build's telemetry settings where they are not in a file (a Mac bundle's information
  // dictionary); they take the file's place.
  std::optional<nlohmann::json> telemetrySettingsValues;
  // The folder telemetry keeps its unsent events under; empty: the user's data folder.
  std::filesystem::path telemetryDataDirectory;
  // Certificate authorities telemetry trusts instead of the system's; tests only.
  std::filesystem::path telemetryCertificateAuthorityFile;
  // This application's identifier; capture leaves its own windows out.
  std::string bundleIdentifier = "app.stowmere.Stowmere";
  // The command that starts the agent at login.
  std::string agentCommand = "stowmere run";
  // The application bundle's information dictionary: whether and from where this build updates
  // itself. Empty on Linux, which leaves updates to the package manager.
  BundleInformation bundleInformation;
  ServiceReplacements replacements;
};

class StowmereApplication {
 public:
  // Builds every service, creates (and so starts) the model, then creates the update controller
  // and starts it with the question whether the model is busy: update work waits for operations.
  StowmereApplication(ApplicationConfiguration configuration, PlatformServices platform);
  ~StowmereApplication();
  StowmereApplication(const StowmereApplication&) = delete;
  StowmereApplication& operator=(const StowmereApplication&) = delete;

  AppModel& model() { return *model_; }
  // The window system it runs on, or why none, for `status`.
  const WindowSystemChoice& windowSystemChoice() const { return choice_; }
  // Its telemetry, which the panel flushes before it quits.
  ProductTelemetryServicing& telemetry() { return *telemetry_; }
  // The preferences the model keeps its settings in, where the views keep theirs too (a
  // window's place).
  PreferencesStoring& preferences() { return *preferences_; }
  // The one update controller, which the settings window reads and calls; unconfigured on Linux.
  AppUpdateController& updates() { return *updates_; }

 private:
  struct OwnServices;

  ApplicationConfiguration configuration_;
  PlatformServices platform_;
  WindowSystemChoice choice_;
  std::unique_ptr<OwnServices> own_;
  ProductTelemetryServicing* telemetry_ = nullptr;
  PreferencesStoring* preferences_ = nullptr;
  std::unique_ptr<RuntimeServicesConfiguring> runtime_;
  std::unique_ptr<AppModel> model_;
  // After the model: it asks the model whether it is busy, so it goes first.
  std::unique_ptr<AppUpdateController> updates_;
};

}  // namespace stowmere

#pragma once

// The composition of the whole application: the one place that builds it, from one configuration
// and one record of services. The command-line tool's one-shot commands, the agent, the panel app
// and the tests' model harness all build through it; a test replaces a service by naming its
// replacement in the services record, never by wiring a copy. What differs between operating
// systems comes from the file the build picks for the system (composition.h).

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/app_model.h"
#include "app/window_system_backends.h"
#include "platform/file_watching.h"
#include "platform/logging.h"
#include "platform/platform_services.h"
#include "updates/app_update_controller.h"

namespace stowmere {

// Services given instead of the system's own; each one left null is built by the application
// (composition.h says which).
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
  SoftwareUpdaterCreating* softwareUpdates = nullptr;
};

// The one record of services the application is built over: the machine's, and the ones given
// instead of the system's own.
struct ApplicationServices {
  PlatformServices platform;
  ServiceReplacements replacements{};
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
  // The agent (`stowmere run`, the panel app): it reacts to display changes, wake and unlock (see
  // AppModel), and on a Mac it updates itself. A one-shot command does none of that: it ends
  // before anything could change.
  bool runsAsAgent = false;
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
};

class StowmereApplication {
 public:
  // Builds every service, creates (and so starts) the model, then creates the update controller
  // and starts it with the question whether the model is busy: update work waits for operations.
  StowmereApplication(ApplicationConfiguration configuration, ApplicationServices services);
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
  ApplicationServices services_;
  WindowSystemChoice choice_;
  std::unique_ptr<OwnServices> own_;
  ProductTelemetryServicing* telemetry_ = nullptr;
  PreferencesStoring* preferences_ = nullptr;
  std::unique_ptr<RuntimeServicesConfiguring> runtime_;
  std::unique_ptr<AppModel> model_;
  // After the model: it asks the model whether it is busy, so it goes first.
  std::unique_ptr<AppUpdateController> updates_;
  // The agent's watch on the layout folder, which other programs change too; ends before the
  // model.
  FileWatch layoutFolderWatch_;
};

}  // namespace stowmere

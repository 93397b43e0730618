#include "app/application.h"

#include <fmt/format.h>

#include "app/composition.h"
#include "platform/locations.h"
#include "storage/profile_store.h"
#include "telemetry/product_telemetry_service.h"

namespace stowmere {
namespace {

// The model's runtime: the store in the layout folder and, where the chosen window system
// connects, capture and the restore engine over it.
class ApplicationRuntime final : public RuntimeServicesConfiguring {
 public:
  ApplicationRuntime(const ApplicationConfiguration& configuration,
                     const WindowSystemChoice& choice, const PlatformServices& platform,
                     AccessibilityTrustChecking& accessibility,
                     std::filesystem::path profilesDirectory)
      : configuration_(configuration),
        choice_(choice),
        platform_(platform),
        accessibility_(accessibility),
        profilesDirectory_(std::move(profilesDirectory)) {}

  RuntimeServices configureRuntimeServices() override {
    auto parts = std::make_shared<Parts>();
    parts->store = std::make_unique<ProfileStore>(platform_.fileSystem, platform_.fileLocking,
                                                  profilesDirectory_);
    RuntimeServices runtime;
    runtime.profileStore = parts->store.get();
    runtime.owner = parts;

    const auto& request = choice_.request;
    const bool connectable = request && request->backend.connect;
    if (!connectable && configuration_.storeWithoutWindowSystem) return runtime;
    if (!request) throw WindowSystemUnavailableError(choice_.reason);
    if (!connectable) throw WindowSystemUnavailableError(request->backend.notBuilt);

    try {
      parts->backend = request->backend.connect(request->path, platform_);
    } catch (const WindowSystemUnavailableError&) {
      // A desktop that can't be reached is no reason to refuse the stored layouts either.
      if (configuration_.storeWithoutWindowSystem) return runtime;
      throw;
    }
    // The desktop's own words from here on (the Linux wording on X11).
    if (request->backend.wording) installTextCatalog(request->backend.wording());
    const auto& backend = parts->backend;
    auto& finder = backend.finderDocuments != nullptr ? *backend.finderDocuments : parts->noFinder;
    parts->capture = std::make_unique<ProfileCaptureService>(
        *backend.windowSystem, *backend.applicationIdentifier, finder, *backend.screens,
        platform_.clock, configuration_.bundleIdentifier);
    parts->engine = std::make_unique<RestoreEngine>(
        RestoreCollaborators{*backend.windowSystem, *backend.spaceCreator,
                             *backend.applicationIdentifier, *backend.launcher, finder,
                             accessibility_, platform_.clock},
        backend.ownProcessIdentifier, configuration_.restoreSettings);

    runtime.backend = backend;
    runtime.captureService = parts->capture.get();
    runtime.restoreEngine = parts->engine.get();
    return runtime;
  }

 private:
  // Everything the runtime builds, kept alive together; members are declared in build order.
  struct Parts {
    std::unique_ptr<ProfileStore> store;
    WindowSystemBackend backend;
    NoFinderWindowDocuments noFinder;
    std::unique_ptr<ProfileCaptureService> capture;
    std::unique_ptr<RestoreEngine> engine;
  };

  const ApplicationConfiguration& configuration_;
  const WindowSystemChoice& choice_;
  const PlatformServices& platform_;
  AccessibilityTrustChecking& accessibility_;
  std::filesystem::path profilesDirectory_;
};

// Telemetry as the build's settings describe it; its data goes to the user's data folder unless
// the configuration names another.
std::unique_ptr<ProductTelemetryServicing> buildTelemetry(
    const ApplicationConfiguration& configuration, const PlatformServices& platform) {
  ProductTelemetrySettings settings;
  settings.settingsFile = configuration.telemetrySettingsFile;
  settings.settingsValues = configuration.telemetrySettingsValues;
  settings.dataFolder = configuration.telemetryDataDirectory;
  const bool hasSettings = !settings.settingsFile.empty() || settings.settingsValues;
  if (hasSettings && settings.dataFolder.empty()) {
    try {
      settings.dataFolder =
          defaultApplicationDataDirectory(platform.environment, nativeLocationConvention());
    } catch (const SystemError&) {
      // Without a home folder nothing is queued, and so nothing is sent.
    }
  }
  settings.applicationIdentifier = configuration.bundleIdentifier;
  settings.release.version = STOWMERE_VERSION;
  settings.certificateAuthorityFile = configuration.telemetryCertificateAuthorityFile;
  return makeProductTelemetry(settings, platform.mainLoop, platform.clock);
}

}  // namespace

// The application's own services where nothing replaced them and every system has the same: the
// command-line tool runs without notifications or an overlay (it prints its results), and with
// telemetry only where the configuration names the build's settings. The system's own services
// are in `system`.
struct StowmereApplication::OwnServices {
  SystemServices system;
  std::unique_ptr<UserNotificationDelivering> notifications{};
  std::unique_ptr<ProductTelemetryServicing> telemetry{};
  std::unique_ptr<Logging> logging{};
  NoRestoreTransition transition{};
};

StowmereApplication::StowmereApplication(ApplicationConfiguration configuration,
                                         ApplicationServices services)
    : configuration_(std::move(configuration)),
      services_(std::move(services)),
      choice_(chooseWindowSystem(configuration_.windowSystem, services_.platform.environment,
                                 configuration_.backends)),
      own_(new OwnServices{systemServices(configuration_, services_)}) {
  const auto& platform = services_.platform;
  const auto& given = services_.replacements;
  auto& own = *own_;
  auto& system = own.system;

  preferences_ = &system.preferences;
  auto& notifications = serviceOr<UserNotificationDelivering, SilentNotifications>(
      given.notifications, own.notifications);
  if (given.telemetry == nullptr) own.telemetry = buildTelemetry(configuration_, platform);
  auto& telemetry = given.telemetry != nullptr ? *given.telemetry : *own.telemetry;
  telemetry_ = &telemetry;
  auto& logging = serviceOr<Logging, StandardErrorLogging>(given.logging, own.logging);

  std::filesystem::path profilesFolder = configuration_.profilesDirectory;
  if (profilesFolder.empty()) {
    profilesFolder = defaultProfilesDirectory(platform.environment, nativeLocationConvention());
  }
  const auto layoutFolder = profilesFolder;
  runtime_ = std::make_unique<ApplicationRuntime>(configuration_, choice_, platform,
                                                  system.accessibility, std::move(profilesFolder));

  model_ = std::make_unique<AppModel>(
      AppModelCollaborators{system.preferences, notifications, system.loginItem, telemetry,
                            system.spaceOrder, system.accessibility, system.systemSettings,
                            *runtime_,
                            given.transition != nullptr ? *given.transition : own.transition,
                            platform.mainLoop, platform.background, platform.clock, logging,
                            system.applicationActivity},
      configuration_.runsAsAgent);

  updates_ = std::make_unique<AppUpdateController>(configuration_.bundleInformation,
                                                   system.preferences, platform.mainLoop,
                                                   system.softwareUpdates);
  updates_->start([this] { return model_ == nullptr || model_->state().isBusy; });

  // The agent follows what other programs do to the layout folder (a file copied in, a sync
  // tool, a command that ran beside it), so its layouts are never stale.
  if (configuration_.runsAsAgent && model_->hasProfileStore()) {
    try {
      layoutFolderWatch_ = platform.fileWatching.watchFolder(
          layoutFolder, [model = model_.get()] { model->layoutFolderChanged(); });
    } catch (const std::exception& error) {
      // Without the watch the agent still reads the folder again before each request.
      logging.error("Agent", fmt::format("The layout folder can’t be watched: {}", error.what()));
    }
  }
}

StowmereApplication::~StowmereApplication() = default;

}  // namespace stowmere

#include "app/application.h"

#include "app/launch_at_login.h"
#include "platform/locations.h"
#include "storage/profile_store.h"
#include "telemetry/product_telemetry_service.h"
#ifdef __APPLE__
#include "app/macos/login_item_adapter.h"
#include "app/macos/system_access_adapter.h"
#include "platform/macos/application_activity_adapter.h"
#include "platform/macos/preferences_adapter.h"
#endif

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
      parts->backend = request->backend.connect(
          request->path,
          BackendEnvironment{platform_.fileSystem, platform_.fileLocking, platform_.clock,
                             platform_.mainLoop, platform_.fileWatching, platform_.environment,
                             platform_.descriptors, platform_.sessionEvents});
    } catch (const WindowSystemUnavailableError&) {
      // A desktop that can't be reached is no reason to refuse the stored layouts either.
      if (configuration_.storeWithoutWindowSystem) return runtime;
      throw;
    }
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

    runtime.windowSystem = backend.windowSystem;
    runtime.captureService = parts->capture.get();
    runtime.restoreEngine = parts->engine.get();
    runtime.spaceCreator = backend.spaceCreator;
    runtime.screens = backend.screens;
    runtime.displayChanges = backend.displayChanges;
    runtime.workspaceEvents = backend.workspaceEvents;
    runtime.windowManager = backend.windowManager;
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

// Picks the replacement when one was given, else builds the default into `slot`.
template <typename Port, typename Default, typename... Arguments>
Port& serviceOr(Port* replacement, std::unique_ptr<Port>& slot, Arguments&&... arguments) {
  if (replacement != nullptr) return *replacement;
  slot = std::make_unique<Default>(std::forward<Arguments>(arguments)...);
  return *slot;
}

}  // namespace

// The application's own services where nothing replaced them. On Linux the command-line tool runs
// without notifications or an overlay (it prints its results), and with telemetry only where the
// configuration names the build's settings; X11 needs no permission and keeps its Desktops in
// order. A Mac keeps the preferences in the user defaults (unless a folder for them is given),
// the login item with the system, asks for accessibility permission, opens System Settings and
// reads whether the Dock rearranges Spaces.
struct StowmereApplication::OwnServices {
  std::unique_ptr<PreferencesStoring> preferences;
  std::unique_ptr<UserNotificationDelivering> notifications;
  std::unique_ptr<LaunchAtLoginServicing> loginItem;
  std::unique_ptr<ProductTelemetryServicing> telemetry;
  std::unique_ptr<SpaceOrderPolicyChecking> spaceOrder;
  std::unique_ptr<AccessibilityAccessRequesting> accessibility;
  std::unique_ptr<SystemSettingsOpening> systemSettings;
  std::unique_ptr<Logging> logging;
  NoRestoreTransition transition;
#ifdef __APPLE__
  CoreFoundationApplicationPreferences otherApplications;
  AppKitApplicationActivity applicationActivity;
#endif
};

StowmereApplication::StowmereApplication(ApplicationConfiguration configuration,
                                         PlatformServices platform)
    : configuration_(std::move(configuration)),
      platform_(std::move(platform)),
      choice_(chooseWindowSystem(configuration_.windowSystem, platform_.environment,
                                 configuration_.backends)),
      own_(std::make_unique<OwnServices>()) {
  const auto& environment = platform_.environment;
  auto& fileSystem = platform_.fileSystem;
  const auto convention = nativeLocationConvention();
  auto& given = configuration_.replacements;
  auto& own = *own_;

  std::filesystem::path configFolder = configuration_.configDirectory;
#ifdef __APPLE__
  // The user defaults keep the preferences, unless a folder for them was given.
  if (given.preferences == nullptr && configFolder.empty())
    own.preferences = std::make_unique<UserDefaultsPreferences>();
  auto& loginItem =
      serviceOr<LaunchAtLoginServicing, SystemLaunchAtLoginService>(given.loginItem, own.loginItem);
  auto& spaceOrder = serviceOr<SpaceOrderPolicyChecking, SystemSpaceOrderPolicyChecker>(
      given.spaceOrder, own.spaceOrder, own.otherApplications);
  auto& accessibility = serviceOr<AccessibilityAccessRequesting, AXAccessibilityAccess>(
      given.accessibility, own.accessibility);
  auto& systemSettings = serviceOr<SystemSettingsOpening, WorkspaceSystemSettings>(
      given.systemSettings, own.systemSettings);
#else
  if (given.preferences == nullptr && configFolder.empty())
    configFolder = defaultConfigDirectory(environment, convention);
  auto& loginItem = serviceOr<LaunchAtLoginServicing, XdgAutostartLoginItem>(
      given.loginItem, own.loginItem, fileSystem,
      defaultAutostartDirectory(environment, configFolder / "autostart"),
      configuration_.agentCommand);
  auto& spaceOrder =
      serviceOr<SpaceOrderPolicyChecking, StableSpaceOrderPolicy>(given.spaceOrder, own.spaceOrder);
  auto& accessibility = serviceOr<AccessibilityAccessRequesting, AlwaysTrustedAccessibility>(
      given.accessibility, own.accessibility);
  auto& systemSettings =
      serviceOr<SystemSettingsOpening, NoSystemSettings>(given.systemSettings, own.systemSettings);
#endif
  // Otherwise they live in a file in the configuration folder.
  auto& preferences = own.preferences != nullptr
                          ? *own.preferences
                          : serviceOr<PreferencesStoring, JsonFilePreferences>(
                                given.preferences, own.preferences, fileSystem, configFolder);
  preferences_ = &preferences;
  auto& notifications = serviceOr<UserNotificationDelivering, SilentNotifications>(
      given.notifications, own.notifications);
  if (given.telemetry == nullptr) own.telemetry = buildTelemetry(configuration_, platform_);
  auto& telemetry = given.telemetry != nullptr ? *given.telemetry : *own.telemetry;
  telemetry_ = &telemetry;
  auto& logging = serviceOr<Logging, StandardErrorLogging>(given.logging, own.logging);

  // The setup checks are made again when the user turns to the app, where the system says so.
  ApplicationActivityNotifying* applicationActivity = nullptr;
#ifdef __APPLE__
  applicationActivity = &own.applicationActivity;
#endif

  std::filesystem::path profilesFolder = configuration_.profilesDirectory;
  if (profilesFolder.empty()) profilesFolder = defaultProfilesDirectory(environment, convention);
  runtime_ = std::make_unique<ApplicationRuntime>(configuration_, choice_, platform_, accessibility,
                                                  std::move(profilesFolder));

  model_ = std::make_unique<AppModel>(
      AppModelCollaborators{preferences, notifications, loginItem, telemetry, spaceOrder,
                            accessibility, systemSettings, *runtime_,
                            given.transition != nullptr ? *given.transition : own.transition,
                            platform_.mainLoop, platform_.background, platform_.clock, logging,
                            applicationActivity},
      configuration_.runsAutomaticChecks);

  updates_ = std::make_unique<AppUpdateController>(configuration_.bundleInformation, preferences,
                                                   platform_.mainLoop, platform_.softwareUpdates);
  updates_->start([this] { return model_ == nullptr || model_->state().isBusy; });
}

StowmereApplication::~StowmereApplication() = default;

}  // namespace stowmere

// The Mac's part of the composition (Apple only): the preferences in the user defaults, the login
// item with the system, the accessibility permission, System Settings, the Dock's Space order, the
// application's activity, Sparkle for the agent's updates, the window system of this Mac (with its
// own wake and unlock news), the notification center and a file watch that looks at intervals.
// Which adapter answers which port, nothing more.

#include "app/composition.h"
#include "app/macos/login_item_adapter.h"
#include "app/macos/system_access_adapter.h"
#include "app/macos/system_user_notifications.h"
#include "platform/macos/application_activity_adapter.h"
#include "platform/macos/preferences_adapter.h"
#include "platform/posix/poll_event_loop.h"
#include "platform/posix/polling_file_watching.h"
#include "telemetry/macos/bundle_telemetry_settings.h"
#include "updates/macos/sparkle_updater.h"
#include "windowsystem/macos/apple_window_system.h"

namespace stowmere {
namespace {

struct MacServices {
  std::unique_ptr<PreferencesStoring> preferences;
  std::unique_ptr<LaunchAtLoginServicing> loginItem;
  std::unique_ptr<SpaceOrderPolicyChecking> spaceOrder;
  std::unique_ptr<AccessibilityAccessRequesting> accessibility;
  std::unique_ptr<SystemSettingsOpening> systemSettings;
  CoreFoundationApplicationPreferences otherApplications;
  AppKitApplicationActivity applicationActivity;
  std::unique_ptr<SparkleSoftwareUpdates> softwareUpdates;
};

}  // namespace

BackendConnection macosBackend() {
  return {[](const std::string&, const PlatformServices& platform) {
            return connectAppleWindowSystem(platform.clock);
          },
          [](const EnvironmentLookup&) -> std::optional<std::string> {
            return localized("this is a Mac");
          },
          {}};
}

SystemServices systemServices(const ApplicationConfiguration& configuration,
                              const ApplicationServices& services) {
  const auto& platform = services.platform;
  const auto& given = services.replacements;
  auto own = std::make_shared<MacServices>();
  // The user defaults keep the preferences, unless a folder for them was given.
  auto& preferences =
      given.preferences == nullptr && configuration.configDirectory.empty()
          ? serviceOr<PreferencesStoring, UserDefaultsPreferences>(nullptr, own->preferences)
          : serviceOr<PreferencesStoring, JsonFilePreferences>(
                given.preferences, own->preferences, platform.fileSystem,
                configuration.configDirectory);
  auto& loginItem = serviceOr<LaunchAtLoginServicing, SystemLaunchAtLoginService>(
      given.loginItem, own->loginItem);
  auto& spaceOrder = serviceOr<SpaceOrderPolicyChecking, SystemSpaceOrderPolicyChecker>(
      given.spaceOrder, own->spaceOrder, own->otherApplications);
  auto& accessibility = serviceOr<AccessibilityAccessRequesting, AXAccessibilityAccess>(
      given.accessibility, own->accessibility);
  auto& systemSettings = serviceOr<SystemSettingsOpening, WorkspaceSystemSettings>(
      given.systemSettings, own->systemSettings);
  // The app updates itself; only the agent, which lives on, runs the updater.
  SoftwareUpdaterCreating* softwareUpdates = given.softwareUpdates;
  if (softwareUpdates == nullptr && configuration.runsAsAgent) {
    own->softwareUpdates = std::make_unique<SparkleSoftwareUpdates>();
    softwareUpdates = own->softwareUpdates.get();
  }
  // The setup checks are made again when the user turns to the app.
  auto* applicationActivity = &own->applicationActivity;
  return {preferences,    loginItem,           spaceOrder,      accessibility,
          systemSettings, applicationActivity, softwareUpdates, std::move(own)};
}

std::unique_ptr<MainLoop> systemMainLoop() { return std::make_unique<PollEventLoop>(); }

std::unique_ptr<FileWatching> systemFileWatching(MainLoop& loop) {
  return std::make_unique<PollingFileWatching>(loop);
}

// Wake and unlock come with the window system.
std::function<std::unique_ptr<WorkspaceEventNotifying>()> systemSessionEvents(
    MainLoop&, const EnvironmentLookup&) {
  return {};
}

void addAgentTelemetrySettings(ApplicationConfiguration& configuration) {
  configuration.telemetrySettingsValues = mainBundleTelemetrySettings();
}

std::unique_ptr<UserNotificationDelivering> connectDesktopNotifications(MainLoop&) {
  if (!SystemUserNotificationService::isAvailable()) return nullptr;
  return std::make_unique<SystemUserNotificationService>();
}

// None read on a Mac yet: the overlay keeps its defaults there.
std::unique_ptr<DisplayOptionsReading> connectDisplayOptions(MainLoop&) { return nullptr; }

}  // namespace stowmere

// Linux's part of the composition: the preferences in a file of the XDG configuration folder, the
// login item as an XDG autostart entry, a window system that needs no permission and keeps its
// desktops in order, no System Settings, no update framework (the package manager updates the
// application), inotify, logind, the desktop's notification server and its settings portal.

#include "app/composition.h"
#include "app/linux/freedesktop_notifications.h"
#include "platform/linux/inotify_file_watching.h"
#include "platform/linux/logind_session_events.h"
#include "platform/linux/portal_display_options.h"
#include "platform/linux/sd_event_loop.h"
#include "platform/locations.h"
#include "telemetry/telemetry_configuration.h"

namespace stowmere {
namespace {

struct LinuxServices {
  std::unique_ptr<PreferencesStoring> preferences;
  std::unique_ptr<LaunchAtLoginServicing> loginItem;
  std::unique_ptr<SpaceOrderPolicyChecking> spaceOrder;
  std::unique_ptr<AccessibilityAccessRequesting> accessibility;
  std::unique_ptr<SystemSettingsOpening> systemSettings;
};

// The loop systemMainLoop made: inotify and the bus connections attach to sd-event itself.
SdEventLoop& sdEvent(MainLoop& loop) { return dynamic_cast<SdEventLoop&>(loop); }

}  // namespace

BackendConnection macosBackend() { return {}; }

SystemServices systemServices(const ApplicationConfiguration& configuration,
                              const ApplicationServices& services) {
  const auto& platform = services.platform;
  const auto& given = services.replacements;
  auto own = std::make_shared<LinuxServices>();
  std::filesystem::path configFolder = configuration.configDirectory;
  if (given.preferences == nullptr && configFolder.empty())
    configFolder = defaultConfigDirectory(platform.environment, nativeLocationConvention());
  auto& preferences = serviceOr<PreferencesStoring, JsonFilePreferences>(
      given.preferences, own->preferences, platform.fileSystem, configFolder);
  auto& loginItem = serviceOr<LaunchAtLoginServicing, XdgAutostartLoginItem>(
      given.loginItem, own->loginItem, platform.fileSystem,
      defaultAutostartDirectory(platform.environment, configFolder / "autostart"),
      configuration.agentCommand);
  auto& spaceOrder = serviceOr<SpaceOrderPolicyChecking, StableSpaceOrderPolicy>(
      given.spaceOrder, own->spaceOrder);
  auto& accessibility = serviceOr<AccessibilityAccessRequesting, AlwaysTrustedAccessibility>(
      given.accessibility, own->accessibility);
  auto& systemSettings = serviceOr<SystemSettingsOpening, NoSystemSettings>(
      given.systemSettings, own->systemSettings);
  return {preferences,    loginItem, spaceOrder,           accessibility,
          systemSettings, nullptr,   given.softwareUpdates, std::move(own)};
}

std::unique_ptr<MainLoop> systemMainLoop() { return std::make_unique<SdEventLoop>(); }

std::unique_ptr<FileWatching> systemFileWatching(MainLoop& loop) {
  return std::make_unique<InotifyFileWatching>(sdEvent(loop));
}

std::function<std::unique_ptr<WorkspaceEventNotifying>()> systemSessionEvents(
    MainLoop& loop, const EnvironmentLookup& environment) {
  return [&events = sdEvent(loop), environment] {
    return LogindSessionEvents::connect(events, environment);
  };
}

void addAgentTelemetrySettings(ApplicationConfiguration& configuration) {
  // The build's settings beside this binary; none when the binary's folder is unknown.
  const auto binary = executablePath();
  if (!binary.empty())
    configuration.telemetrySettingsFile = binary.parent_path() / kTelemetrySettingsFileName;
}

std::unique_ptr<UserNotificationDelivering> connectDesktopNotifications(MainLoop& loop) {
  return FreedesktopNotifications::connect(sdEvent(loop));
}

std::unique_ptr<DisplayOptionsReading> connectDisplayOptions(MainLoop& loop) {
  return PortalDisplayOptions::connect(sdEvent(loop));
}

}  // namespace stowmere

#include "app/application_session.h"

#include "platform/locations.h"
#ifdef __linux__
#include "platform/linux/logind_session_events.h"
#endif
#include "telemetry/telemetry_configuration.h"
#ifdef __APPLE__
#include "telemetry/macos/bundle_telemetry_settings.h"
#endif

namespace stowmere {
namespace {

#ifndef __APPLE__
// The build's telemetry settings beside this binary; empty when the binary's folder is unknown.
std::filesystem::path telemetrySettingsBesideBinary() {
  const auto binary = executablePath();
  if (binary.empty()) return {};
  return binary.parent_path() / kTelemetrySettingsFileName;
}
#endif

}  // namespace

ApplicationSession::ApplicationSession(EnvironmentLookup environment)
    : environment_(std::move(environment)) {}

ApplicationSession::ApplicationSession(SessionOptions options, EnvironmentLookup environment)
    : ApplicationSession(std::move(environment)) {
  start(std::move(options));
}

void ApplicationSession::start(SessionOptions options) {
  ApplicationConfiguration configuration;
  configuration.windowSystem = options.windowSystem;
  configuration.profilesDirectory = options.dataDir;
  configuration.configDirectory = options.configDir;
  configuration.storeWithoutWindowSystem = options.storeWithoutWindowSystem;
  configuration.runsAutomaticChecks = options.runsAgent;
  configuration.replacements = options.replacements;
  if (!options.loginCommand.empty()) configuration.agentCommand = options.loginCommand;
  PlatformServices platform{fileSystem_,   fileLocking_, clock_,  loop_, background_,
                            fileWatching_, environment_, nullptr, {}};
  // Only the agent watches for display changes, wake and unlock: a one-shot command opens neither
  // the window system's connection for that news nor the system bus.
  if (options.runsAgent) {
#ifdef __APPLE__
    configuration.telemetrySettingsValues = mainBundleTelemetrySettings();
#else
    configuration.telemetrySettingsFile = telemetrySettingsBesideBinary();
#endif
    platform.descriptors = &loop_;
#ifdef __linux__
    platform.sessionEvents = [this] { return LogindSessionEvents::connect(loop_, environment_); };
#endif
#ifdef __APPLE__
    // On a Mac wake and unlock come with the window system, and the app updates itself.
    platform.softwareUpdates = &softwareUpdates_;
#endif
  }
  application_ =
      std::make_unique<StowmereApplication>(std::move(configuration), std::move(platform));
}

ApplicationSession::~ApplicationSession() = default;

std::filesystem::path profilesFolder(const std::filesystem::path& dataDir,
                                     const EnvironmentLookup& environment) {
  if (!dataDir.empty()) return dataDir;
  return defaultProfilesDirectory(environment, nativeLocationConvention());
}

}  // namespace stowmere

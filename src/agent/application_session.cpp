#include "agent/application_session.h"

#include "platform/linux/logind_session_events.h"
#include "platform/locations.h"
#include "telemetry/telemetry_configuration.h"

namespace stowmere::agent {
namespace {

// The build's telemetry settings beside this binary; empty when the binary's folder is unknown.
std::filesystem::path telemetrySettingsBesideBinary() {
  std::error_code error;
  const auto binary = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return binary.parent_path() / kTelemetrySettingsFileName;
}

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
    configuration.telemetrySettingsFile = telemetrySettingsBesideBinary();
    platform.descriptors = &loop_;
    platform.sessionEvents = [this] { return LogindSessionEvents::connect(loop_, environment_); };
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

}  // namespace stowmere::agent

#include "app/application_session.h"

#include "app/composition.h"
#include "platform/locations.h"

namespace stowmere {

ApplicationSession::ApplicationSession(EnvironmentLookup environment)
    : environment_(std::move(environment)),
      loop_(systemMainLoop()),
      fileWatching_(systemFileWatching(*loop_)) {}

ApplicationSession::ApplicationSession(ApplicationConfiguration configuration,
                                       ServiceReplacements replacements,
                                       EnvironmentLookup environment)
    : ApplicationSession(std::move(environment)) {
  start(std::move(configuration), replacements);
}

void ApplicationSession::start(ApplicationConfiguration configuration,
                               ServiceReplacements replacements) {
  PlatformServices platform{fileSystem_, fileLocking_,   clock_,      *loop_,
                            background_, *fileWatching_, environment_};
  // Only the agent hears the system's news (display changes, wake and unlock) and sends
  // telemetry: a one-shot command opens neither the window system's connection for that news nor
  // the system bus, and must not touch the agent's telemetry queue.
  if (configuration.runsAsAgent) {
    platform.descriptors = loop_.get();
    platform.sessionEvents = systemSessionEvents(*loop_, environment_);
    addAgentTelemetrySettings(configuration);
  }
  application_ = std::make_unique<StowmereApplication>(
      std::move(configuration), ApplicationServices{std::move(platform), replacements});
}

ApplicationSession::~ApplicationSession() = default;

std::filesystem::path profilesFolder(const std::filesystem::path& dataDir,
                                     const EnvironmentLookup& environment) {
  if (!dataDir.empty()) return dataDir;
  return defaultProfilesDirectory(environment, nativeLocationConvention());
}

}  // namespace stowmere

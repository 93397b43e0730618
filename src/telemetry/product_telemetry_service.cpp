/*
 * Picks the telemetry implementation from the build's settings and, when they describe a
 * configuration, assembles the PostHog service from its parts. The stack owns each collaborator as
 * a member. C++ builds members in declaration order, so each one can take references to those
 * declared above it, and destroys them in reverse. Every servicing call is passed unchanged to the
 * inner service.
 */
#include "telemetry/product_telemetry_service.h"

#include "platform/posix/thread_background_runner.h"
#include "telemetry/curl/curl_telemetry_transport.h"
#include "telemetry/post_hog_product_telemetry.h"
#include "telemetry/post_hog_telemetry_sdk.h"
#include "telemetry/sqlite/sqlite_telemetry_queue.h"

namespace stowmere {
namespace {

// Everything the PostHog service runs on, destroyed in reverse order: the service first (it
// revokes its lease and closes the client), the client, then the upload worker (which finishes
// what it was given), then the transports.
class PostHogTelemetryStack final : public ProductTelemetryServicing {
 public:
  // leases_ and queues_ are left out of this list and are default-constructed. consent_, client_
  // and telemetry_ receive references to members built before them, so the member order below must
  // not change.
  PostHogTelemetryStack(const ProductTelemetrySettings& settings,
                        ProductTelemetryConfiguration configuration, Scheduler& mainLoop,
                        Clock& clock)
      : network_({settings.certificateAuthorityFile}),
        consent_(leases_, network_),
        uploader_(mainLoop),
        client_({consent_, queues_, mainLoop, uploader_, clock},
                {.dataFolder = settings.dataFolder,
                 .applicationIdentifier = settings.applicationIdentifier}),
        telemetry_(
            client_, configuration, leases_,
            [dataFolder = settings.dataFolder, identifier = settings.applicationIdentifier,
             token = configuration.projectToken] {
              // The folder, identifier and token are captured by value, so the purge does not
              // depend on settings outliving this constructor.
              purgeTelemetryStorage(dataFolder, identifier, token);
            },
            settings.release) {}

  bool isConfigured() const override { return telemetry_.isConfigured(); }
  void setCollectionEnabled(bool enabled) override { telemetry_.setCollectionEnabled(enabled); }
  void capture(std::string_view event, const ProductTelemetryProperties& properties) override {
    telemetry_.capture(event, properties);
  }
  void recordOperationStep(std::string_view operation,
                           const ProductTelemetryProperties& properties) override {
    telemetry_.recordOperationStep(operation, properties);
  }
  std::optional<std::string> reportError(const std::exception& error, std::string_view operation,
                                         const ProductTelemetryProperties& properties) override {
    return telemetry_.reportError(error, operation, properties);
  }
  void flush() override { telemetry_.flush(); }

 private:
  // Declared first so that it is destroyed last, after consent_ and telemetry_, which were given
  // references to it.
  TelemetryLeaseRegistry leases_;
  CurlTelemetryTransport network_;
  TelemetryConsentTransport consent_;
  ThreadBackgroundRunner uploader_;
  SqliteTelemetryQueues queues_;
  PostHogTelemetrySDK client_;
  PostHogProductTelemetry telemetry_;
};

}  // namespace

std::unique_ptr<ProductTelemetryServicing> makeProductTelemetry(
    const ProductTelemetrySettings& settings, Scheduler& mainLoop, Clock& clock) {
  // Settings values already in memory take precedence over the file. With neither, an empty file
  // path gives no configuration without reading the disk.
  auto configuration =
      settings.settingsValues         ? productTelemetryConfiguration(*settings.settingsValues)
      : settings.settingsFile.empty() ? std::nullopt
                                      : readProductTelemetryConfiguration(settings.settingsFile);
  // Any missing or malformed setting yields the disabled service, which collects nothing.
  if (!configuration) return std::make_unique<DisabledProductTelemetry>();
  return std::make_unique<PostHogTelemetryStack>(settings, std::move(*configuration), mainLoop,
                                                 clock);
}

}  // namespace stowmere

#pragma once

// Product telemetry over the PostHog analytics client. Collection follows the user's choice: each
// switch on makes a new consent lease and sets the client up anew, each switch off revokes the
// lease (cancelling uploads in flight) and closes the client, and either way the unsent data of
// the earlier setting is deleted. Events and operation steps carry only the keys their lists
// allow; error reports carry codes and a fingerprint, are sent once per fingerprint and run, and
// answer with a support code ("PK-" and six characters) that names the report to the support team
// without naming the user.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>

#include "telemetry/product_telemetry.h"
#include "telemetry/telemetry_configuration.h"
#include "telemetry/telemetry_sdk.h"
#include "telemetry/telemetry_transport_lease.h"

namespace stowmere {

// The fingerprints already reported in this run.
class ProductTelemetryErrorDeduplicator {
 public:
  // True the first time a fingerprint is given.
  bool isFirstReport(const std::string& fingerprint);

 private:
  std::mutex mutex_;
  std::set<std::string> reportedKeys_;
};

// One support code per fingerprint for the whole run.
class ProductTelemetrySupportCodeRegistry {
 public:
  std::string supportCode(const std::string& fingerprint);

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> codesByFingerprint_;
};

// "PK-" and the first six characters of a new random UUID without its dashes, upper-cased.
std::string newSupportCode();

class PostHogProductTelemetry final : public ProductTelemetryServicing {
 public:
  // How long its end waits for an upload in flight before cancelling it: quitting never waits
  // more than a second for telemetry, the cancelled transfer's unwinding included.
  static constexpr std::chrono::milliseconds kUploadGraceAtEnd{500};

  // `purgePendingData` deletes the client's unsent data for this project; its failures are
  // ignored (a folder reached through a symbolic link is left alone).
  PostHogProductTelemetry(TelemetrySDK& sdk, ProductTelemetryConfiguration configuration,
                          TelemetryLeaseRegistry& leases, std::function<void()> purgePendingData,
                          const TelemetryRelease& release);
  ~PostHogProductTelemetry() override;
  PostHogProductTelemetry(const PostHogProductTelemetry&) = delete;
  PostHogProductTelemetry& operator=(const PostHogProductTelemetry&) = delete;

  bool isConfigured() const override { return true; }
  void setCollectionEnabled(bool enabled) override;
  void capture(std::string_view event, const ProductTelemetryProperties& properties) override;
  void recordOperationStep(std::string_view operation,
                           const ProductTelemetryProperties& properties) override;
  std::optional<std::string> reportError(const std::exception& error, std::string_view operation,
                                         const ProductTelemetryProperties& properties) override;
  void flush() override;

  // The current lease's id while collection is on.
  std::optional<std::string> currentLeaseId() const;

  struct State;

 private:
  void stopCollecting();
  // The caller's allowed properties, the common ones and "schema_version".
  nlohmann::json withCommonProperties(
      const ProductTelemetryProperties& properties,
      std::optional<std::span<const std::string_view>> allowed) const;

  TelemetrySDK& sdk_;
  const ProductTelemetryConfiguration configuration_;
  TelemetryLeaseRegistry& leases_;
  std::function<void()> purgePendingData_;
  ProductTelemetryErrorDeduplicator errorDeduplicator_;
  ProductTelemetrySupportCodeRegistry supportCodeRegistry_;
  nlohmann::json commonProperties_;
  // The collection state, shared with the before-send hook, which must find out when this object
  // is gone.
  std::shared_ptr<State> state_;
};

}  // namespace stowmere

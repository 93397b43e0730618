/*
 * Turns the application's events, operation steps and errors into filtered JSON for a
 * TelemetrySDK. Each of these calls is gated on collectionEnabled, which sits in a shared State
 * under a recursive lock. Switching collection on issues a lease and sets up the SDK with a
 * before-send hook; that hook holds the State and the lease weakly and drops events once either
 * has changed. Error reports get a fingerprint and a support code per run. Only the first report
 * of each fingerprint is sent, but every report returns its code.
 */
#include "telemetry/post_hog_product_telemetry.h"

#include <algorithm>
#include <cctype>

#include "model/uuid.h"
#include "telemetry/telemetry_sanitizer.h"

namespace stowmere {

// Owned through a shared_ptr so that the hook can tell when this object is gone. The mutex is
// recursive because capture and reportError hold it while the SDK runs the hook on the same
// thread.
struct PostHogProductTelemetry::State {
  // Held through every call into the client; the before-send hook takes it again from inside.
  std::recursive_mutex collectionStateLock;
  bool collectionEnabled = false;
  // Null while collection is off. The hook drops events unless its own lease is still this one.
  std::shared_ptr<TelemetryTransportLease> transportLease;
};

namespace {

constexpr std::int64_t kSchemaVersion = 2;

nlohmann::json jsonValue(const ProductTelemetryValue& value) {
  return std::visit([](const auto& alternative) { return nlohmann::json(alternative); }, value);
}

// The caller's properties with only the allowed keys, as JSON.
nlohmann::json allowedProperties(const ProductTelemetryProperties& properties,
                                 std::optional<std::span<const std::string_view>> allowed) {
  nlohmann::json result = nlohmann::json::object();
  // Without an allow list, no caller property is sent at all, only the common ones.
  if (!allowed) return result;
  for (const auto& [key, value] : properties) {
    if (std::find(allowed->begin(), allowed->end(), key) != allowed->end()) {
      result[key] = jsonValue(value);
    }
  }
  return result;
}

// For operation "save", code "diskFull" and no system code, the result is "save:diskFull:none".
// With system code 28 it is "save:diskFull:28".
std::string fingerprintOf(std::string_view operation,
                          const ProductTelemetryErrorDescriptor& descriptor) {
  return std::string(operation) + ":" + descriptor.code + ":" +
         (descriptor.systemCode ? std::to_string(*descriptor.systemCode) : "none");
}

}  // namespace

bool ProductTelemetryErrorDeduplicator::isFirstReport(const std::string& fingerprint) {
  std::lock_guard lock(mutex_);
  // insert's second member is true only when the fingerprint was not yet in the set. Under the
  // mutex, concurrent reports of one fingerprint therefore get exactly one true.
  return reportedKeys_.insert(fingerprint).second;
}

std::string ProductTelemetrySupportCodeRegistry::supportCode(const std::string& fingerprint) {
  std::lock_guard lock(mutex_);
  auto [entry, made] = codesByFingerprint_.try_emplace(fingerprint);
  // The code is made only on the first request for a fingerprint; every later request returns that
  // same code.
  if (made) entry->second = newSupportCode();
  return entry->second;
}

// A UUID text beginning "1b4e28ba-2fa1" loses its dashes and is upper-cased to "1B4E28BA2FA1…",
// which gives "PK-1B4E28".
std::string newSupportCode() {
  auto text = Uuid::random().toString();
  std::erase(text, '-');
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return "PK-" + text.substr(0, 6);
}

PostHogProductTelemetry::PostHogProductTelemetry(TelemetrySDK& sdk,
                                                 ProductTelemetryConfiguration configuration,
                                                 TelemetryLeaseRegistry& leases,
                                                 std::function<void()> purgePendingData,
                                                 const TelemetryRelease& release)
    : sdk_(sdk),
      configuration_(std::move(configuration)),
      leases_(leases),
      purgePendingData_(std::move(purgePendingData)),
      commonProperties_{{"environment", environmentName(configuration_.environment)}},
      state_(std::make_shared<State>()) {
  if (!release.version.empty()) commonProperties_["release_version"] = release.version;
  if (!release.build.empty()) commonProperties_["release_build"] = release.build;
}

// Collection is turned off first so the hook drops anything captured from here on. The SDK then
// gets kUploadGraceAtEnd to finish an upload, the lease is revoked, and the SDK is closed. Unlike
// stopCollecting, this does not call purgePendingData_.
PostHogProductTelemetry::~PostHogProductTelemetry() {
  std::lock_guard lock(state_->collectionStateLock);
  state_->collectionEnabled = false;
  // An upload the quit command's flush started may still finish, within a short grace; then
  // revoking the lease cancels its transfer, so closing (which waits for the upload to end)
  // never holds the quit for the transfer's own timeouts (20 s).
  sdk_.awaitUpload(kUploadGraceAtEnd);
  if (state_->transportLease) leases_.revoke(*state_->transportLease);
  sdk_.close();
  state_->transportLease.reset();
}

// Runs with collectionStateLock already held by setCollectionEnabled. The lease is revoked before
// close because close waits for the running upload. The purge runs on every call, even when
// collection was already off.
void PostHogProductTelemetry::stopCollecting() {
  auto& state = *state_;
  state.collectionEnabled = false;
  if (state.transportLease) {
    leases_.revoke(*state.transportLease);
    sdk_.close();
  }
  state.transportLease.reset();
  try {
    if (purgePendingData_) purgePendingData_();
  } catch (const std::exception&) {
    // Unsent data that can't be deleted safely stays; it is never sent without a new lease.
  }
}

void PostHogProductTelemetry::setCollectionEnabled(bool enabled) {
  auto& state = *state_;
  std::lock_guard lock(state.collectionStateLock);
  // Switching on while already on keeps the current lease and setup. Every other case first tears
  // down what exists, so switching off twice purges twice.
  if (enabled && state.collectionEnabled) return;
  stopCollecting();
  if (!enabled) return;

  auto lease = leases_.issue(configuration_.host);
  state.transportLease = lease;
  state.collectionEnabled = true;
  TelemetrySDKSetup setup;
  setup.projectToken = configuration_.projectToken;
  setup.host = configuration_.host.absoluteString;
  setup.requestHeaders = {{std::string(kConsentLeaseHeader), lease->id()}};
  // The hook holds only weak pointers, so it cannot keep this object or an old lease alive. A hook
  // left from an earlier setup finds a different transportLease and returns nullopt, which drops
  // the event.
  setup.beforeSend = [weakState = std::weak_ptr<State>(state_),
                      weakLease = std::weak_ptr<TelemetryTransportLease>(lease)](
                         const nlohmann::json& event) -> std::optional<nlohmann::json> {
    const auto currentState = weakState.lock();
    const auto leaseOfSetup = weakLease.lock();
    if (!currentState || !leaseOfSetup) return std::nullopt;
    std::lock_guard hookLock(currentState->collectionStateLock);
    if (!currentState->collectionEnabled || currentState->transportLease != leaseOfSetup) {
      return std::nullopt;
    }
    const auto name = event.value("event", std::string());
    return sanitizedTelemetryProperties(name, event.value("properties", nlohmann::json::object()));
  };
  sdk_.setup(std::move(setup));
  sdk_.optIn();
}

nlohmann::json PostHogProductTelemetry::withCommonProperties(
    const ProductTelemetryProperties& properties,
    std::optional<std::span<const std::string_view>> allowed) const {
  auto result = allowedProperties(properties, allowed);
  // Common properties overwrite caller keys of the same name, and schema_version is written last.
  // The final value of these keys never comes from the caller.
  result.update(commonProperties_);
  result["schema_version"] = kSchemaVersion;
  return result;
}

void PostHogProductTelemetry::capture(std::string_view event,
                                      const ProductTelemetryProperties& properties) {
  std::lock_guard lock(state_->collectionStateLock);
  if (!state_->collectionEnabled) return;
  auto sent = withCommonProperties(properties, allowedEventKeys(event));
  // These PostHog properties turn off GeoIP enrichment and person-profile processing for the
  // event.
  sent["$geoip_disable"] = true;
  sent["$process_person_profile"] = false;
  sdk_.capture(event, sent);
}

void PostHogProductTelemetry::recordOperationStep(std::string_view operation,
                                                  const ProductTelemetryProperties& properties) {
  std::lock_guard lock(state_->collectionStateLock);
  if (!state_->collectionEnabled) return;
  auto step = withCommonProperties(properties, allowedOperationKeys(operation));
  step["operation"] = operation;
  sdk_.addExceptionStep("Stowmere operation", step);
}

std::optional<std::string> PostHogProductTelemetry::reportError(
    const std::exception& error, std::string_view operation,
    const ProductTelemetryProperties& properties) {
  std::lock_guard lock(state_->collectionStateLock);
  if (!state_->collectionEnabled) return std::nullopt;
  const auto descriptor = productTelemetryErrorDescriptor(error);
  const auto fingerprint = fingerprintOf(operation, descriptor);
  // The support code is fetched before the duplicate check, so a repeated error returns the same
  // code as the first one even though it is not sent again.
  auto supportCode = supportCodeRegistry_.supportCode(fingerprint);
  if (errorDeduplicator_.isFirstReport(fingerprint)) {
    auto sent = withCommonProperties(properties, allowedOperationKeys(operation));
    sent["operation"] = operation;
    sent["error_code"] = descriptor.code;
    sent["support_code"] = supportCode;
    sent["$exception_fingerprint"] = fingerprint;
    if (descriptor.systemCode) sent["system_error_code"] = *descriptor.systemCode;
    sdk_.captureException({"Stowmere.ReportedError", descriptor.numericCode,
                           std::string(operation) + " failed (" + descriptor.code + ")"},
                          sent);
  }
  return supportCode;
}

void PostHogProductTelemetry::flush() {
  std::lock_guard lock(state_->collectionStateLock);
  if (state_->collectionEnabled) sdk_.flush();
}

std::optional<std::string> PostHogProductTelemetry::currentLeaseId() const {
  std::lock_guard lock(state_->collectionStateLock);
  // transportLease is reset whenever collection stops, so this is empty while collection is off.
  if (!state_->transportLease) return std::nullopt;
  return state_->transportLease->id();
}

}  // namespace stowmere

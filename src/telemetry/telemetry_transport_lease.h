#pragma once

// Consent as something a request must show. While the user shares diagnostics, one lease is
// current; every request of the analytics client carries its id in a header, and the consent
// transport lets a request through only under a lease that is still active, only over https to
// the configured host and port, and without credentials in the URL. Revoking the lease (sharing
// switched off) cancels every transfer still running under it, and a request that still carries
// its id afterwards is refused before any byte leaves.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "model/url.h"
#include "platform/scheduler.h"
#include "telemetry/telemetry_transporting.h"

namespace stowmere {

inline constexpr std::string_view kConsentLeaseHeader = "X-Stowmere-Consent-Lease";

class TelemetryTransportLease {
 public:
  explicit TelemetryTransportLease(Url host);

  const std::string& id() const { return id_; }
  bool isActive() const;
  // Records a transfer to `url` under `transferId` so that revoking cancels it; false (nothing
  // recorded) when the lease is no longer active or the URL is not https to the configured host
  // and port or names a user or password.
  bool beginTransfer(const std::string& transferId, const Url& url, TaskHandle cancellation);
  void endTransfer(const std::string& transferId);
  // Inactive for good; cancels every recorded transfer.
  void invalidate();

 private:
  const std::string id_;
  const Url host_;
  mutable std::mutex mutex_;
  bool active_ = true;
  std::map<std::string, TaskHandle> transfers_;
};

// The leases by id, so the transport can tell a current one from a revoked or invented one. One
// registry per process, shared by the telemetry service and its transport.
class TelemetryLeaseRegistry {
 public:
  // A new active lease for the configured host, registered.
  std::shared_ptr<TelemetryTransportLease> issue(const Url& host);
  // Invalidates the lease (cancelling its transfers) and forgets it.
  void revoke(TelemetryTransportLease& lease);
  std::shared_ptr<TelemetryTransportLease> find(const std::string& id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<TelemetryTransportLease>> leases_;
};

// The consent check in front of the real transport. A request without a registered lease's id,
// with a body over the limit, or that its lease refuses fails with `cancelled` (or
// `dataLengthExceedsMaximum`) before the real transport sees it; one that passes goes out without
// the lease header, with an idle time-out of 15 s and a total one of 20 s.
class TelemetryConsentTransport final : public TelemetryTransporting {
 public:
  TelemetryConsentTransport(TelemetryLeaseRegistry& leases, TelemetryTransporting& network)
      : leases_(leases), network_(network) {}

  TelemetryResponse send(const TelemetryRequest& request, const TaskHandle& cancellation) override;

 private:
  TelemetryLeaseRegistry& leases_;
  TelemetryTransporting& network_;
};

}  // namespace stowmere

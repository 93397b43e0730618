/*
 * Implements consent leases, the registry that finds them by id, and the transport that checks
 * each telemetry request against them. A lease records its running transfers under its own mutex,
 * so invalidating it can cancel each one. The registry guards its id map with a separate mutex.
 * send strips every lease header, resolves the lease, checks the body size and sets the time-outs.
 * It then records the transfer with the lease for the length of the network call.
 */
#include "telemetry/telemetry_transport_lease.h"

#include <algorithm>
#include <atomic>

#include "model/uuid.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;

// These overwrite whatever time-outs the incoming request carried.
constexpr Duration kIdleTimeout = 15s;
constexpr Duration kTotalTimeout = 20s;

TelemetryTransportError cancelled() {
  return TelemetryTransportError(TelemetryTransportError::Kind::cancelled,
                                 "The telemetry transfer was cancelled.");
}

bool headerNamed(const std::pair<std::string, std::string>& header, std::string_view name) {
  // Four-iterator std::equal also requires equal lengths, so "x-stowmere-consent-lease" matches
  // the constant but a name with extra characters does not.
  return std::equal(
      header.first.begin(), header.first.end(), name.begin(), name.end(),
      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

TelemetryTransportLease::TelemetryTransportLease(Url host)
    : id_(Uuid::random().toString()), host_(std::move(host)) {}

bool TelemetryTransportLease::isActive() const {
  std::lock_guard lock(mutex_);
  return active_;
}

bool TelemetryTransportLease::beginTransfer(const std::string& transferId, const Url& url,
                                            TaskHandle cancellation) {
  // The check and the recording share one lock with invalidate. So a transfer is either refused,
  // or it is in transfers_ when invalidate cancels.
  std::lock_guard lock(mutex_);
  // The scheme is compared as written: "HTTPS:" is not how our client spells a request.
  const bool allowed = active_ && url.absoluteString.starts_with("https:") &&
                       url.host == host_.host && url.port == host_.port && !url.userInfo;
  if (!allowed) return false;
  transfers_[transferId] = std::move(cancellation);
  return true;
}

void TelemetryTransportLease::endTransfer(const std::string& transferId) {
  std::lock_guard lock(mutex_);
  transfers_.erase(transferId);
}

void TelemetryTransportLease::invalidate() {
  std::lock_guard lock(mutex_);
  // Cleared under the lock before the cancels, so any beginTransfer that comes after returns
  // false.
  active_ = false;
  for (const auto& [id, cancellation] : transfers_) cancellation.cancel();
  transfers_.clear();
}

std::shared_ptr<TelemetryTransportLease> TelemetryLeaseRegistry::issue(const Url& host) {
  auto lease = std::make_shared<TelemetryTransportLease>(host);
  std::lock_guard lock(mutex_);
  leases_[lease->id()] = lease;
  return lease;
}

void TelemetryLeaseRegistry::revoke(TelemetryTransportLease& lease) {
  // Invalidated before it is erased: a concurrent find that still returns this lease gets an
  // inactive one, which beginTransfer refuses.
  lease.invalidate();
  std::lock_guard lock(mutex_);
  leases_.erase(lease.id());
}

std::shared_ptr<TelemetryTransportLease> TelemetryLeaseRegistry::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto found = leases_.find(id);
  return found != leases_.end() ? found->second : nullptr;
}

TelemetryResponse TelemetryConsentTransport::send(const TelemetryRequest& request,
                                                  const TaskHandle& cancellation) {
  TelemetryRequest forwarded = request;
  std::shared_ptr<TelemetryTransportLease> lease;
  auto& headers = forwarded.headers;
  // Every matching header is erased, duplicates included, so none reaches the network. Only the
  // first one whose id resolves to a registered lease is used.
  for (auto header = headers.begin(); header != headers.end();) {
    if (headerNamed(*header, kConsentLeaseHeader)) {
      if (!lease) lease = leases_.find(header->second);
      header = headers.erase(header);
    } else {
      ++header;
    }
  }
  if (!lease) throw cancelled();
  if (forwarded.body.size() > kMaximumTelemetryBodyBytes) {
    throw TelemetryTransportError(TelemetryTransportError::Kind::dataLengthExceedsMaximum,
                                  "The telemetry request is too large to send.");
  }
  forwarded.idleTimeout = kIdleTimeout;
  forwarded.totalTimeout = kTotalTimeout;

  const auto url = Url::parse(forwarded.url);
  const auto transferId = Uuid::random().toString();
  // The lease cancels the transfer through a handle of its own.
  const TaskHandle transfer(std::make_shared<std::atomic<bool>>(cancellation.isCancelled()));
  if (!url || !lease->beginTransfer(transferId, *url, transfer)) throw cancelled();
  // Its destructor removes the record however network_.send ends, by return or by throw. It refers
  // to transferId, which was declared earlier and so outlives it.
  struct EndTransfer {
    TelemetryTransportLease& lease;
    const std::string& id;
    ~EndTransfer() { lease.endTransfer(id); }
  } end{*lease, transferId};
  // Catches a caller that had already cancelled, and an invalidate that cancelled between
  // beginTransfer and this line.
  if (transfer.isCancelled()) throw cancelled();
  return network_.send(forwarded, transfer);
}

}  // namespace stowmere

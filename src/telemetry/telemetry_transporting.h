#pragma once

// The one way telemetry reaches the network: a request goes out whole and its response comes back
// whole, or the transfer fails. The libcurl adapter sends for real; the consent check in front of
// it decides whether a request may leave at all; tests put a fake in either place.

#include <string>
#include <utility>
#include <vector>

#include "model/errors.h"
#include "platform/clock.h"
#include "platform/scheduler.h"

namespace stowmere {

struct TelemetryRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent with POST; JSON
  // No byte for this long fails the transfer; the whole transfer may take `totalTimeout`. Zero:
  // the transport's own limits.
  Duration idleTimeout{};
  Duration totalTimeout{};
};

struct TelemetryResponse {
  long status = 0;  // the HTTP status; a redirect is delivered as it is, never followed
  std::string body;
};

class TelemetryTransportError final : public DescribedFailure {
 public:
  enum class Kind {
    cancelled,                 // no consent for it, or consent withdrawn while it ran
    dataLengthExceedsMaximum,  // a body over the limit
    failed,                    // the network, the server's certificate, a time-out …
  };
  TelemetryTransportError(Kind kind, std::string description)
      : DescribedFailure(std::move(description)), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

class TelemetryTransporting {
 public:
  virtual ~TelemetryTransporting() = default;
  // Sends one request and waits for its response. Cancelling `cancellation` (from any thread)
  // ends a transfer in flight with a `cancelled` error. TelemetryTransportError on failure.
  virtual TelemetryResponse send(const TelemetryRequest& request,
                                 const TaskHandle& cancellation) = 0;
};

// The biggest body a telemetry request may carry.
inline constexpr std::size_t kMaximumTelemetryBodyBytes = 5'000'000;

}  // namespace stowmere

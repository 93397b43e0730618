#pragma once

// Telemetry requests over libcurl: POST over https only, certificates verified (against the
// system's authorities, or the one file a test's configuration names), no redirect followed, no
// cookies, no response body beyond the request limit, and a transfer that stops as soon as its
// cancellation is set.

#include <filesystem>

#include "telemetry/telemetry_transporting.h"

namespace stowmere {

struct CurlTransportOptions {
  // The certificate authorities to trust instead of the system's; empty: the system's.
  std::filesystem::path certificateAuthorityFile;
};

class CurlTelemetryTransport final : public TelemetryTransporting {
 public:
  explicit CurlTelemetryTransport(CurlTransportOptions options = {})
      : options_(std::move(options)) {}

  TelemetryResponse send(const TelemetryRequest& request, const TaskHandle& cancellation) override;

 private:
  CurlTransportOptions options_;
};

}  // namespace stowmere

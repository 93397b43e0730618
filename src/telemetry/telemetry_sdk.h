#pragma once

// What the telemetry service asks of the analytics client, and nothing more: set it up, opt in,
// close it, capture an event or an error report, keep operation steps for later error reports,
// and upload now.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stowmere {

struct TelemetrySDKSetup {
  std::string projectToken;
  std::string host;  // the service's address, as an absolute URL
  // Sent with every request (the consent lease).
  std::vector<std::pair<std::string, std::string>> requestHeaders;
  // The operation steps kept for the next error report, at most this many bytes of them.
  std::size_t exceptionStepsMaximumBytes = 8192;
  // Sees every event ({"event": name, "properties": {…}}) before it is queued and returns the
  // properties it may carry, or nothing to drop it.
  std::function<std::optional<nlohmann::json>(const nlohmann::json& event)> beforeSend;
};

// An error as an error report names it: a domain, a number and a short description.
struct TelemetryReportedError {
  std::string domain;
  std::int64_t code = 0;
  std::string description;
};

class TelemetrySDK {
 public:
  virtual ~TelemetrySDK() = default;
  // Starts the client with a new setup; events wait for `optIn`.
  virtual void setup(TelemetrySDKSetup setup) = 0;
  virtual void optIn() = 0;
  // Stops the client: no capture, no upload until the next setup.
  virtual void close() = 0;
  virtual void capture(std::string_view event, const nlohmann::json& properties) = 0;
  virtual void captureException(const TelemetryReportedError& error,
                                const nlohmann::json& properties) = 0;
  virtual void addExceptionStep(std::string_view message, const nlohmann::json& properties) = 0;
  // Uploads what is queued now instead of at the next interval.
  virtual void flush() = 0;
  // Waits at most `patience` for an upload in flight to end (the one a quit's flush started).
  virtual void awaitUpload(std::chrono::milliseconds patience) = 0;
};

}  // namespace stowmere

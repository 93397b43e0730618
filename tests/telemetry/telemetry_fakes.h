#pragma once

// Test doubles for the telemetry ports: a network that records what reaches it and answers as
// told, and an analytics client that records what the telemetry service asks of it.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "telemetry/telemetry_sdk.h"
#include "telemetry/telemetry_transporting.h"

namespace stowmere::testing {

class RecordingTransport final : public TelemetryTransporting {
 public:
  struct Sent {
    TelemetryRequest request;
    TaskHandle cancellation;
  };

  TelemetryResponse send(const TelemetryRequest& request, const TaskHandle& cancellation) override {
    sent.push_back({request, cancellation});
    if (whileSending) whileSending();
    if (cancellation.isCancelled()) {
      throw TelemetryTransportError(TelemetryTransportError::Kind::cancelled, "cancelled");
    }
    if (failure) throw TelemetryTransportError(*failure, "failed");
    return {status, "{\"status\":1}"};
  }

  std::vector<Sent> sent;
  long status = 200;
  std::optional<TelemetryTransportError::Kind> failure;
  // Runs while a request is "in flight", before it is answered.
  std::function<void()> whileSending;
};

class RecordingSDK final : public TelemetrySDK {
 public:
  struct Call {
    std::string operation;  // "setup", "optIn", "close", "capture", "exception", "step", "flush"
    std::string name;       // the event, the error's description or the step's message
    nlohmann::json properties;
  };

  void setup(TelemetrySDKSetup given) override {
    lastSetup = std::move(given);
    calls.push_back({"setup", {}, {}});
  }
  void optIn() override { calls.push_back({"optIn", {}, {}}); }
  void close() override {
    calls.push_back({"close", {}, {}});
    if (whileClosing) whileClosing();
  }
  void capture(std::string_view event, const nlohmann::json& properties) override {
    calls.push_back({"capture", std::string(event), properties});
  }
  void captureException(const TelemetryReportedError& error,
                        const nlohmann::json& properties) override {
    calls.push_back({"exception", error.description, properties});
    errors.push_back(error);
  }
  void addExceptionStep(std::string_view message, const nlohmann::json& properties) override {
    calls.push_back({"step", std::string(message), properties});
  }
  void flush() override { calls.push_back({"flush", {}, {}}); }
  void awaitUpload(std::chrono::milliseconds patience) override {
    calls.push_back({"await", {}, {}});
    awaited = patience;
  }

  std::vector<std::string> operations() const {
    std::vector<std::string> names;
    for (const auto& call : calls) names.push_back(call.operation);
    return names;
  }
  std::vector<Call> callsOf(std::string_view operation) const {
    std::vector<Call> found;
    for (const auto& call : calls) {
      if (call.operation == operation) found.push_back(call);
    }
    return found;
  }
  // What the current setup's hook lets through for the event, as the client would ask it.
  std::optional<nlohmann::json> runHook(std::string_view event,
                                        const nlohmann::json& properties) const {
    return lastSetup.beforeSend(nlohmann::json{{"event", event}, {"properties", properties}});
  }

  std::chrono::milliseconds awaited{};
  // Runs as the client is closed (a close waits for the upload in flight).
  std::function<void()> whileClosing;
  std::vector<Call> calls;
  std::vector<TelemetryReportedError> errors;
  TelemetrySDKSetup lastSetup;
};

}  // namespace stowmere::testing

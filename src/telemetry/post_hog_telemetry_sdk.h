#pragma once

// Our analytics client for the PostHog service. Events pass the before-send hook, then wait in a
// queue in the project's own folder; batches of them go to the service's batch endpoint
// from a worker, when enough have gathered, at a fixed interval, or when asked to flush. An upload
// that fails for a reason that may pass (the network, a busy or failing server) is tried again
// later, each time after twice the wait up to a limit; one the service refuses is dropped. Every
// request carries the setup's headers, so the consent transport can tell whether it may leave.

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/background_runner.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "telemetry/telemetry_event_queuing.h"
#include "telemetry/telemetry_sdk.h"
#include "telemetry/telemetry_transporting.h"

namespace stowmere {

struct PostHogClientSettings {
  // The queue lives in <dataFolder>/<applicationIdentifier>/<project token>.
  std::filesystem::path dataFolder;
  std::string applicationIdentifier;
  std::size_t batchSize = 50;
  std::size_t uploadAt = 20;  // queued events that start an upload at once
  Duration uploadInterval = std::chrono::seconds(30);
  std::size_t queueCapacity = 1000;
  Duration firstRetryDelay = std::chrono::seconds(5);
  Duration longestRetryDelay = std::chrono::minutes(5);
};

struct PostHogClientServices {
  TelemetryTransporting& transport;
  TelemetryEventQueueOpening& queues;  // one queue a setup
  Scheduler& mainLoop;          // the upload interval and the retries
  BackgroundRunning& uploader;  // where uploads run; a worker of their own
  Clock& clock;                 // the events' timestamps
};

class PostHogTelemetrySDK final : public TelemetrySDK {
 public:
  PostHogTelemetrySDK(PostHogClientServices services, PostHogClientSettings settings);
  ~PostHogTelemetrySDK() override;
  PostHogTelemetrySDK(const PostHogTelemetrySDK&) = delete;
  PostHogTelemetrySDK& operator=(const PostHogTelemetrySDK&) = delete;

  // A queue that can't be opened leaves the client without one: it then drops what it is given.
  void setup(TelemetrySDKSetup setup) override;
  void optIn() override;
  // Waits for an upload that is running (the consent transport cancels it first when consent is
  // withdrawn) so that nothing touches the queue's files afterwards.
  void close() override;
  void capture(std::string_view event, const nlohmann::json& properties) override;
  void captureException(const TelemetryReportedError& error,
                        const nlohmann::json& properties) override;
  void addExceptionStep(std::string_view message, const nlohmann::json& properties) override;
  void flush() override;
  void awaitUpload(std::chrono::milliseconds patience) override;

  struct Session;

 private:
  PostHogClientServices services_;
  PostHogClientSettings settings_;
  std::mutex mutex_;
  std::shared_ptr<Session> session_;  // from setup to close
};

}  // namespace stowmere

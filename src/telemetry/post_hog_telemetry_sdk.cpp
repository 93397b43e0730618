/*
 * Queues captured events per project and uploads them in batches to PostHog's batch endpoint. Each
 * setup creates a Session holding the queue, the upload flags, the retry and interval timers, and
 * the exception steps. The SDK keeps the current Session under mutex_, and its calls copy the
 * pointer, then release mutex_ before taking the Session's own mutex. Uploads run on the uploader
 * worker and hold the Session strongly, while timers hold it weakly. close marks the Session
 * closed, cancels its timers and waits until no upload is running, so it must not be called from
 * the upload worker.
 */
#include "telemetry/post_hog_telemetry_sdk.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>

#include "model/iso8601.h"

namespace stowmere {

// One setup of the client. Uploads and timers hold it (timers weakly), so a closed session's late
// work finds it closed and does nothing.
struct PostHogTelemetrySDK::Session : std::enable_shared_from_this<Session> {
  Session(const PostHogClientServices& givenServices, const PostHogClientSettings& givenSettings,
          TelemetrySDKSetup givenSetup)
      : services(givenServices), settings(givenSettings), setup(std::move(givenSetup)) {}

  void startUpload();
  void scheduleTick();
  void upload();
  void uploadFinished(std::optional<Duration> retryAfter);

  PostHogClientServices services;
  const PostHogClientSettings settings;
  TelemetrySDKSetup setup;
  // Null when the queue could not be opened. Capture and upload then do nothing.
  std::shared_ptr<TelemetryEventQueuing> queue;

  std::mutex mutex;
  std::condition_variable uploadEnded;
  bool optedIn = false;
  bool closed = false;
  // Set once an upload is handed to the worker, and cleared when it starts. Together with
  // uploading, it lets startUpload post at most one upload at a time.
  bool uploadQueued = false;
  bool uploading = false;
  // Kept so that close and a new upload can cancel pending timer callbacks.
  TaskHandle retry;
  TaskHandle tick;
  Duration nextRetryDelay{};
  // stepBytes is the sum of the dumped sizes of the entries in steps, and it is maintained on
  // every push and pop.
  std::deque<nlohmann::json> steps;
  std::size_t stepBytes = 0;
};

namespace {

// PostHog needs a distinct id for every event; with person profiles off, one fixed id for every
// installation keeps events from being linked to anyone.
constexpr std::string_view kAnonymousDistinctId = "stowmere-anonymous";

std::string now(Clock& clock) {
  return formatInternetDateTime(
      std::chrono::time_point_cast<Timestamp::duration>(clock.wallTime()));
}

bool isSuccess(long status) { return status >= 200 && status < 300; }
// The service is busy or failing: the same batch may pass later.
bool isPassing(long status) { return status == 408 || status == 429 || status >= 500; }

}  // namespace

void PostHogTelemetrySDK::Session::startUpload() {
  std::shared_ptr<TelemetryEventQueuing> events;
  {
    std::lock_guard lock(mutex);
    if (closed || !optedIn || !queue || uploadQueued || uploading) return;
    events = queue;
  }
  // size may reach the queue's database, so it is called with the mutex released. The flags are
  // therefore checked again afterwards.
  try {
    // The interval finds an empty queue most of the time: no need to wake the worker.
    if (events->size() == 0) return;
  } catch (const Failure&) {
    return;
  }
  {
    std::lock_guard lock(mutex);
    if (closed || uploadQueued || uploading) return;
    uploadQueued = true;
    // A starting upload supersedes a pending retry. Otherwise the retry would post a second
    // upload.
    retry.cancel();
  }
  services.uploader.run([self = shared_from_this()]() -> BackgroundRunning::Continuation {
    self->upload();
    return nullptr;
  });
}

void PostHogTelemetrySDK::Session::scheduleTick() {
  // Each run reschedules itself until the Session is closed. A timer whose Session is gone finds
  // the weak pointer empty and stops.
  tick = services.mainLoop.postAfter(settings.uploadInterval, [weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self) return;
    self->startUpload();
    std::lock_guard lock(self->mutex);
    if (!self->closed) self->scheduleTick();
  });
}

void PostHogTelemetrySDK::Session::upload() {
  std::shared_ptr<TelemetryEventQueuing> events;
  {
    std::lock_guard lock(mutex);
    // Cleared before the closed check so that a closed Session's queued upload leaves both flags
    // false.
    uploadQueued = false;
    if (closed) return;
    uploading = true;
    events = queue;
  }
  std::optional<Duration> retryAfter;
  try {
    while (true) {
      {
        std::lock_guard lock(mutex);
        if (closed) break;
      }
      const auto batch = events->oldest(settings.batchSize);
      if (batch.empty()) break;
      nlohmann::json sent = nlohmann::json::array();
      for (const auto& entry : batch) {
        // Entries that do not parse are left out of the body but still removed with their batch.
        auto event = nlohmann::json::parse(entry.event, nullptr, false);
        if (!event.is_discarded()) sent.push_back(std::move(event));
      }
      const nlohmann::json body{{"api_key", setup.projectToken},
                                {"batch", std::move(sent)},
                                {"sent_at", now(services.clock)}};
      TelemetryRequest request;
      request.url = setup.host;
      if (!request.url.ends_with('/')) request.url += '/';
      request.url += "batch/";
      request.headers = setup.requestHeaders;
      request.headers.emplace_back("Content-Type", "application/json");
      request.body = body.dump();
      try {
        const auto response = services.transport.send(request, TaskHandle());
        // The batch stays in the queue and is retried after the current delay. Later batches wait
        // for it.
        if (isPassing(response.status)) {
          retryAfter = nextRetryDelay;
          break;
        }
        // Sent, or refused for good (a malformed batch, a wrong key, a redirect): either way
        // this batch will never be taken, and the rest of the queue should not wait for it.
        events->removeThrough(batch.back().id);
        if (isSuccess(response.status)) {
          std::lock_guard lock(mutex);
          nextRetryDelay = settings.firstRetryDelay;
        }
      } catch (const TelemetryTransportError& error) {
        // A failed transfer is retried later, while a cancelled one is not. An oversized answer
        // drops its batch and moves on to the next. Every other kind ends the loop without a
        // retry.
        if (error.kind() == TelemetryTransportError::Kind::failed) retryAfter = nextRetryDelay;
        if (error.kind() == TelemetryTransportError::Kind::dataLengthExceedsMaximum) {
          events->removeThrough(batch.back().id);
          continue;
        }
        break;
      }
    }
  } catch (const Failure&) {
    // The queue's database failed; what it holds is tried again at the next interval.
  }
  uploadFinished(retryAfter);
}

void PostHogTelemetrySDK::Session::uploadFinished(std::optional<Duration> retryAfter) {
  std::lock_guard lock(mutex);
  uploading = false;
  uploadEnded.notify_all();
  if (!retryAfter || closed) return;
  // The delay just used is doubled for the next attempt. With the defaults, retries come after 5,
  // 10, 20, 40, 80, 160 and then 300 s, and the delay returns to 5 s only after a successful
  // batch.
  nextRetryDelay = std::min(nextRetryDelay * 2, settings.longestRetryDelay);
  retry = services.mainLoop.postAfter(*retryAfter, [weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->startUpload();
  });
}

PostHogTelemetrySDK::PostHogTelemetrySDK(PostHogClientServices services,
                                         PostHogClientSettings settings)
    : services_(services), settings_(std::move(settings)) {}

PostHogTelemetrySDK::~PostHogTelemetrySDK() { close(); }

void PostHogTelemetrySDK::setup(TelemetrySDKSetup setup) {
  // Only one Session exists at a time, and the earlier one is fully closed before the new queue is
  // opened.
  close();
  auto session = std::make_shared<Session>(services_, settings_, std::move(setup));
  session->nextRetryDelay = settings_.firstRetryDelay;
  try {
    if (settings_.dataFolder.empty()) throw SystemError(ENOENT, "No data folder.");
    std::filesystem::create_directories(settings_.dataFolder);
    session->queue = services_.queues.openQueue(
        telemetryStorageFolder(settings_.dataFolder, settings_.applicationIdentifier,
                               session->setup.projectToken),
        settings_.queueCapacity);
  } catch (const std::exception&) {
    // Telemetry must never stand in the way of the application: without a queue it drops events.
  }
  // The Session is published only after its queue is opened or has failed. Calls therefore never
  // see a Session whose queue is still being opened.
  std::lock_guard lock(mutex_);
  session_ = std::move(session);
}

void PostHogTelemetrySDK::optIn() {
  std::lock_guard lock(mutex_);
  if (!session_) return;
  std::lock_guard sessionLock(session_->mutex);
  if (session_->optedIn) return;
  session_->optedIn = true;
  session_->scheduleTick();
}

void PostHogTelemetrySDK::close() {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    // Moving the Session out first makes every later call see no Session while this one is being
    // closed.
    session = std::move(session_);
  }
  if (!session) return;
  std::unique_lock lock(session->mutex);
  session->closed = true;
  session->retry.cancel();
  session->tick.cancel();
  // wait releases the mutex so that uploadFinished can take it. The queue is released only once no
  // upload can use it any more.
  session->uploadEnded.wait(lock, [&] { return !session->uploading; });
  session->queue.reset();
}

void PostHogTelemetrySDK::awaitUpload(std::chrono::milliseconds patience) {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    session = session_;
  }
  if (!session) return;
  std::unique_lock lock(session->mutex);
  // Returns as soon as no upload is running, or after patience at the latest. The Session stays
  // open either way.
  session->uploadEnded.wait_for(lock, patience, [&] { return !session->uploading; });
}

void PostHogTelemetrySDK::capture(std::string_view event, const nlohmann::json& properties) {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    session = session_;
  }
  if (!session) return;
  std::shared_ptr<TelemetryEventQueuing> events;
  {
    std::lock_guard lock(session->mutex);
    if (!session->optedIn || session->closed || !session->queue) return;
    events = session->queue;
  }
  auto sent = nlohmann::json{{"event", event}, {"properties", properties}};
  // The hook runs with neither mutex held, since it may take locks of its own. A nullopt answer
  // drops the event.
  if (session->setup.beforeSend) {
    auto kept = session->setup.beforeSend(sent);
    if (!kept) return;
    sent["properties"] = std::move(*kept);
  }
  // Set after the hook, so the hook cannot change the id or the timestamp.
  sent["distinct_id"] = kAnonymousDistinctId;
  sent["timestamp"] = now(services_.clock);
  try {
    events->append(sent.dump());
    // With the default uploadAt of 20, the 20th queued event starts an upload at once rather than
    // waiting for the interval.
    if (events->size() >= settings_.uploadAt) session->startUpload();
  } catch (const Failure&) {
    // A full disk or a broken database loses this event, nothing more.
  }
}

void PostHogTelemetrySDK::captureException(const TelemetryReportedError& error,
                                           const nlohmann::json& properties) {
  auto withException = properties;
  withException["$exception_list"] = nlohmann::json::array(
      {{{"type", error.domain + "." + std::to_string(error.code)},
        {"value", error.description},
        {"mechanism", {{"type", "generic"}, {"handled", true}, {"synthetic", false}}}}});
  {
    std::lock_guard lock(mutex_);
    if (session_) {
      std::lock_guard sessionLock(session_->mutex);
      // Every step buffered so far is attached as a copy, and the buffer is not cleared. The
      // opt-in check happens later, in capture.
      withException["$exception_steps"] = nlohmann::json(session_->steps);
    }
  }
  capture("$exception", withException);
}

void PostHogTelemetrySDK::addExceptionStep(std::string_view message,
                                           const nlohmann::json& properties) {
  std::lock_guard lock(mutex_);
  if (!session_) return;
  std::lock_guard sessionLock(session_->mutex);
  auto& session = *session_;
  nlohmann::json step{
      {"message", message}, {"properties", properties}, {"timestamp", now(services_.clock)}};
  session.stepBytes += step.dump().size();
  session.steps.push_back(std::move(step));
  // Oldest steps are dropped until the total fits. With a limit of 1000, steps of 400 and 400 plus
  // a new one of 300 total 1100, so the first step goes and 700 remains. A single step larger than
  // the limit empties the buffer, itself included.
  while (!session.steps.empty() && session.stepBytes > session.setup.exceptionStepsMaximumBytes) {
    session.stepBytes -= session.steps.front().dump().size();
    session.steps.pop_front();
  }
}

void PostHogTelemetrySDK::flush() {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    session = session_;
  }
  if (session) session->startUpload();
}

}  // namespace stowmere

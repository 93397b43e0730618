// Our PostHog client: what is queued, how batches go out, and what happens when they can't.

#include "telemetry/post_hog_telemetry_sdk.h"

#include <cerrno>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/errors.h"
#include "platform/testing/manual_background_runner.h"
#include "platform/testing/manual_scheduler.h"
#include "platform/testing/virtual_clock.h"
#include "support/temporary_folder.h"
#include "telemetry/sqlite/sqlite_telemetry_queue.h"
#include "telemetry_fakes.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The SQLite queue behind switches that make it fail as a full disk or a broken database would.
class BreakableQueues final : public TelemetryEventQueueOpening {
 public:
  bool openingFails = false;
  bool callsFail = false;

  std::shared_ptr<TelemetryEventQueuing> openQueue(const std::filesystem::path& folder,
                                                   std::size_t capacity) override {
    if (openingFails) throw SystemError(EACCES, "The queue can't be opened.");
    return std::make_shared<Queue>(SqliteTelemetryQueues().openQueue(folder, capacity), *this);
  }

 private:
  class Queue final : public TelemetryEventQueuing {
   public:
    Queue(std::shared_ptr<TelemetryEventQueuing> queue, const BreakableQueues& owner)
        : queue_(std::move(queue)), owner_(owner) {}
    void append(std::string_view event) override {
      check();
      queue_->append(event);
    }
    std::vector<QueuedTelemetryEvent> oldest(std::size_t limit) override {
      check();
      return queue_->oldest(limit);
    }
    void removeThrough(std::int64_t id) override {
      check();
      queue_->removeThrough(id);
    }
    std::size_t size() override {
      check();
      return queue_->size();
    }

   private:
    void check() const {
      if (owner_.callsFail) throw SystemError(ENOSPC, "The disk is full.");
    }
    std::shared_ptr<TelemetryEventQueuing> queue_;
    const BreakableQueues& owner_;
  };
};

class PostHogClientTest : public ::testing::Test {
 protected:
  PostHogClientTest() {
    settings.dataFolder = folder.path();
    settings.applicationIdentifier = "app.stowmere.Stowmere";
    settings.uploadAt = 3;
    settings.batchSize = 2;
  }

  void start(std::function<std::optional<json>(const json&)> hook = nullptr) {
    client = std::make_unique<PostHogTelemetrySDK>(
        PostHogClientServices{transport, queues, scheduler, uploader, clock}, settings);
    TelemetrySDKSetup setup;
    setup.projectToken = "phc_test";
    setup.host = "https://telemetry.example:8443";
    setup.requestHeaders = {{"X-Stowmere-Consent-Lease", "LEASE"}};
    setup.beforeSend = std::move(hook);
    client->setup(std::move(setup));
  }
  std::size_t queued() {
    return SqliteTelemetryQueue(folder / "app.stowmere.Stowmere" / "phc_test", 1000).size();
  }
  // The events of each batch sent, by name.
  std::vector<std::vector<std::string>> batches() const {
    std::vector<std::vector<std::string>> result;
    for (const auto& sent : transport.sent) {
      std::vector<std::string> names;
      const auto body = json::parse(sent.request.body);
      for (const auto& event : body.at("batch")) {
        names.push_back(event.at("event"));
      }
      result.push_back(names);
    }
    return result;
  }

  testing::TemporaryFolder folder;
  VirtualClock clock;
  ManualScheduler scheduler{clock};
  ManualBackgroundRunner uploader{scheduler};
  testing::RecordingTransport transport;
  BreakableQueues queues;
  PostHogClientSettings settings;
  std::unique_ptr<PostHogTelemetrySDK> client;
};

TEST_F(PostHogClientTest, NothingIsQueuedBeforeOptingIn) {
  start();
  client->capture("app_opened", json::object());
  client->flush();
  uploader.runAll();
  EXPECT_EQ(queued(), 0u);
  EXPECT_TRUE(transport.sent.empty());
}

TEST_F(PostHogClientTest, EventsGoOutInBatchesToTheBatchEndpoint) {
  start();
  client->optIn();
  client->capture("a", json{{"window_count", 2}});
  client->capture("b", json::object());
  EXPECT_EQ(uploader.pendingCount(), 0);
  client->capture("c", json::object());
  uploader.runAll();

  EXPECT_THAT(batches(), ::testing::ElementsAre(::testing::ElementsAre("a", "b"),
                                                ::testing::ElementsAre("c")));
  const auto& request = transport.sent[0].request;
  EXPECT_EQ(request.url, "https://telemetry.example:8443/batch/");
  EXPECT_THAT(request.headers, ::testing::Contains(std::pair<std::string, std::string>(
                                   "X-Stowmere-Consent-Lease", "LEASE")));
  const auto body = json::parse(request.body);
  EXPECT_EQ(body.at("api_key"), "phc_test");
  const auto& first = body.at("batch")[0];
  EXPECT_EQ(first.at("properties"), (json{{"window_count", 2}}));
  EXPECT_EQ(first.at("distinct_id"), "stowmere-anonymous");
  EXPECT_EQ(queued(), 0u);
}

TEST_F(PostHogClientTest, TheHookDecidesWhatIsQueued) {
  start([](const json& event) -> std::optional<json> {
    if (event.at("event") == "dropped") return std::nullopt;
    return json{{"kept", true}};
  });
  client->optIn();
  client->capture("dropped", json{{"title", "Work"}});
  client->capture("sent", json{{"title", "Work"}});
  client->flush();
  uploader.runAll();
  ASSERT_THAT(batches(), ::testing::ElementsAre(::testing::ElementsAre("sent")));
  EXPECT_EQ(json::parse(transport.sent[0].request.body)["batch"][0]["properties"],
            (json{{"kept", true}}));
}

TEST_F(PostHogClientTest, AFailedUploadKeepsTheEventsAndIsTriedAgainLater) {
  start();
  client->optIn();
  transport.status = 503;
  client->capture("a", json::object());
  client->flush();
  uploader.runAll();
  scheduler.runDue();
  EXPECT_EQ(queued(), 1u);

  // The first retry after 5 s, the next one after 10 s.
  scheduler.advanceBy(4900ms);
  EXPECT_EQ(uploader.pendingCount(), 0);
  scheduler.advanceBy(100ms);
  ASSERT_EQ(uploader.pendingCount(), 1);
  transport.failure = TelemetryTransportError::Kind::failed;
  uploader.runAll();
  scheduler.advanceBy(9900ms);
  EXPECT_EQ(uploader.pendingCount(), 0);
  scheduler.advanceBy(100ms);
  transport.failure.reset();
  transport.status = 200;
  uploader.runAll();
  EXPECT_EQ(transport.sent.size(), 3u);
  EXPECT_EQ(queued(), 0u);
}

// Telemetry never stands in the way: a queue that can't be opened drops events, and one that fails
// loses what it was given while failing, and keeps working once it recovers.
TEST_F(PostHogClientTest, AFailingQueueLosesEventsNeverTheApplication) {
  queues.openingFails = true;
  start();
  client->optIn();
  client->capture("lost", json::object());
  client->flush();
  uploader.runAll();
  EXPECT_TRUE(transport.sent.empty());

  queues.openingFails = false;
  start();
  client->optIn();
  queues.callsFail = true;
  client->capture("also lost", json::object());
  queues.callsFail = false;
  client->capture("a", json::object());
  client->flush();
  queues.callsFail = true;  // while the upload reads its batch
  uploader.runAll();
  EXPECT_TRUE(transport.sent.empty());
  queues.callsFail = false;
  EXPECT_EQ(queued(), 1u);

  scheduler.advanceBy(30s);
  uploader.runAll();
  EXPECT_THAT(batches(), ::testing::ElementsAre(::testing::ElementsAre("a")));
  EXPECT_EQ(queued(), 0u);
}

TEST_F(PostHogClientTest, ABatchTheServiceRefusesIsDropped) {
  start();
  client->optIn();
  transport.status = 400;
  client->capture("a", json::object());
  client->flush();
  uploader.runAll();
  EXPECT_EQ(queued(), 0u);
  scheduler.advanceBy(10min);
  EXPECT_EQ(uploader.pendingCount(), 0);
  EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(PostHogClientTest, ACancelledUploadIsNotRetriedAndTheEventsStayForThePurge) {
  start();
  client->optIn();
  transport.failure = TelemetryTransportError::Kind::cancelled;
  client->capture("a", json::object());
  client->flush();
  uploader.runAll();
  scheduler.advanceBy(20s);
  EXPECT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(queued(), 1u);
}

TEST_F(PostHogClientTest, QueuedEventsGoAtTheIntervalAndSurviveTheClient) {
  start();
  client->optIn();
  client->capture("a", json::object());
  scheduler.advanceBy(29s);
  EXPECT_EQ(uploader.pendingCount(), 0);
  client.reset();
  EXPECT_EQ(queued(), 1u);

  start();
  client->optIn();
  scheduler.advanceBy(30s);
  uploader.runAll();
  EXPECT_THAT(batches(), ::testing::ElementsAre(::testing::ElementsAre("a")));
}

TEST_F(PostHogClientTest, AnUploadQueuedBeforeCloseDoesNothing) {
  start();
  client->optIn();
  client->capture("a", json::object());
  client->flush();
  client->close();
  uploader.runAll();
  EXPECT_TRUE(transport.sent.empty());
  client->capture("b", json::object());
  EXPECT_EQ(queued(), 1u);
}

TEST_F(PostHogClientTest, AnErrorReportCarriesTheLatestStepsWithinTheirLimit) {
  start();
  client->optIn();
  for (int step = 0; step < 200; ++step) {
    client->addExceptionStep("Stowmere operation", json{{"operation", std::to_string(step)}});
  }
  client->captureException({"Stowmere.ReportedError", 1, "save_layout failed (x)"},
                           json{{"operation", "save_layout"}});
  client->flush();
  uploader.runAll();
  const auto event = json::parse(transport.sent.at(0).request.body).at("batch").at(0);
  EXPECT_EQ(event.at("event"), "$exception");
  const auto& properties = event.at("properties");
  EXPECT_EQ(properties.at("$exception_list")[0].at("type"), "Stowmere.ReportedError.1");
  const auto& steps = properties.at("$exception_steps");
  EXPECT_LE(steps.dump().size(), 8192u);
  EXPECT_GT(steps.size(), 10u);
  EXPECT_EQ(steps.back().at("properties").at("operation"), "199");
}

TEST_F(PostHogClientTest, TheQueueKeepsTheNewestEventsUpToItsCapacity) {
  settings.queueCapacity = 2;
  settings.uploadAt = 100;
  start();
  client->optIn();
  for (const char* name : {"a", "b", "c"}) client->capture(name, json::object());
  client->flush();
  uploader.runAll();
  EXPECT_THAT(batches(), ::testing::ElementsAre(::testing::ElementsAre("b", "c")));
}

}  // namespace
}  // namespace stowmere

// The whole telemetry path against a local HTTPS server with a certificate made here: the real
// client, its SQLite queue, the consent transport and libcurl. What arrives is what leaves the
// machine: nothing before consent, nothing that identifies anyone, and nothing once consent is
// withdrawn, also not an upload already on its way.

#include <chrono>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

#include "model/errors.h"
#include "platform/posix/thread_background_runner.h"
#include "platform/testing/manual_scheduler.h"
#include "platform/testing/virtual_clock.h"
#include "support/process.h"
#include "support/temporary_folder.h"
#include "telemetry/curl/curl_telemetry_transport.h"
#include "telemetry/post_hog_product_telemetry.h"
#include "telemetry/post_hog_telemetry_sdk.h"
#include "telemetry/product_telemetry_service.h"
#include "telemetry/sqlite/sqlite_telemetry_queue.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing::eventually;

constexpr const char* kToken = "phc_endToEnd";

// The server, with its certificate, in a folder of its own.
class RecordingServer {
 public:
  RecordingServer() {
    const auto made = testing::runProcess(
        STOWMERE_OPENSSL, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                           "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                           (folder / "key.pem").string(), "-out", certificate().string()});
    if (made.exitCode != 0) throw std::runtime_error("openssl: " + made.err);
    process_ = std::make_unique<testing::RunningProcess>(
        STOWMERE_PYTHON,
        std::vector<std::string>{STOWMERE_RECORDER, certificate().string(),
                                 (folder / "key.pem").string(), folder.path().string()},
        folder.path());
    if (!eventually([&] { return fs::exists(folder / "port"); })) {
      throw std::runtime_error("the server did not start: " + process_->err());
    }
    port_ = testing::readFile(folder / "port");
  }

  fs::path certificate() const { return folder / "cert.pem"; }
  std::string url() const { return "https://127.0.0.1:" + port_; }
  std::vector<json> requests() const {
    std::vector<json> result;
    std::ifstream log(folder / "requests.jsonl");
    for (std::string line; std::getline(log, line);) result.push_back(json::parse(line));
    return result;
  }
  bool waitForRequests(std::size_t count) {
    return eventually([&] { return requests().size() >= count; }, 25s);
  }
  void hold(bool on) {
    if (on) {
      testing::writeFile(folder / "hold", "");
    } else {
      fs::remove(folder / "hold");
    }
  }

  testing::TemporaryFolder folder;

 private:
  std::unique_ptr<testing::RunningProcess> process_;
  std::string port_;
};

// The telemetry stack as the application builds it, with the test's certificate trusted.
class EndToEndTest : public ::testing::Test {
 protected:
  EndToEndTest()
      : configuration{kToken, *Url::parse(server.url()),
                      ProductTelemetryConfiguration::Environment::debug},
        network({server.certificate()}),
        consent(leases, network),
        uploader(scheduler),
        client({consent, queues, scheduler, uploader, clock},
               {.dataFolder = data.path(), .applicationIdentifier = "app.stowmere.Stowmere"}),
        telemetry(client, configuration, leases,
                  [this] { purgeTelemetryStorage(data.path(), "app.stowmere.Stowmere", kToken); },
                  {"0.1.0", ""}) {}

  // Every event that arrived, in order.
  std::vector<json> arrivedEvents() {
    std::vector<json> events;
    for (const auto& request : server.requests()) {
      const auto body = json::parse(request.at("body").get<std::string>());
      for (const auto& event : body.at("batch")) events.push_back(event);
    }
    return events;
  }

  RecordingServer server;
  testing::TemporaryFolder data;
  ProductTelemetryConfiguration configuration;
  VirtualClock clock;
  ManualScheduler scheduler{clock};
  TelemetryLeaseRegistry leases;
  CurlTelemetryTransport network;
  TelemetryConsentTransport consent;
  ThreadBackgroundRunner uploader;
  SqliteTelemetryQueues queues;
  PostHogTelemetrySDK client;
  PostHogProductTelemetry telemetry;
};

TEST_F(EndToEndTest, OnlyConsentedAnonymousEventsArrive) {
  telemetry.capture("app_opened", {{"display_count", std::int64_t{1}}});
  telemetry.flush();

  telemetry.setCollectionEnabled(true);
  telemetry.capture("layout_saved", {{"window_count", std::int64_t{4}},
                                     {"title", std::string("Quarterly Report – Ana")},
                                     {"name", std::string("Secret Layout")}});
  telemetry.capture("app_opened",
                    {{"display_count", std::int64_t{2}},
                     {"bundle_identifier", std::string("com.example.Secret")},
                     {"path", std::string("/home/ana/Documents")},
                     {"display_uuid", std::string("9A1B7F3C-0000-4000-8000-000000000001")}});
  const auto code = telemetry.reportError(StowmereError::profileNotFound("Secret Layout"),
                                          "apply_layout", {{"window_count", std::int64_t{4}}});
  ASSERT_TRUE(code.has_value());
  telemetry.flush();
  ASSERT_TRUE(server.waitForRequests(1));

  const auto request = server.requests().at(0);
  EXPECT_EQ(request.at("path"), "/batch/");
  for (const auto& [header, value] : request.at("headers").items()) {
    EXPECT_NE(header, "X-Stowmere-Consent-Lease");
  }
  const auto body = request.at("body").get<std::string>();
  for (const char* identifying : {"Secret", "Quarterly", "Ana", "ana", "/home", "com.example"}) {
    EXPECT_EQ(body.find(identifying), std::string::npos) << identifying << " in " << body;
  }
  EXPECT_FALSE(std::regex_search(
      body,
      std::regex("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")))
      << body;

  const auto events = arrivedEvents();
  ASSERT_EQ(events.size(), 3u) << body;
  EXPECT_EQ(events[0].at("event"), "layout_saved");
  EXPECT_EQ(events[1].at("event"), "app_opened");
  EXPECT_EQ(events[1].at("properties").at("display_count"), 2);
  EXPECT_EQ(events[2].at("event"), "$exception");
  EXPECT_EQ(events[2].at("properties").at("support_code"), *code);
  EXPECT_EQ(events[2].at("properties").at("error_code"), "profile_not_found");
  for (const auto& event : events) {
    EXPECT_EQ(event.at("properties").at("$geoip_disable"), true);
    EXPECT_EQ(event.at("properties").at("$process_person_profile"), false);
  }
}

TEST_F(EndToEndTest, WithdrawingConsentCancelsTheUploadInFlightAndRetiresItsLease) {
  telemetry.setCollectionEnabled(true);
  const auto oldLease = *telemetry.currentLeaseId();
  server.hold(true);
  telemetry.capture("automatic_apply_changed", {{"enabled", true}});
  telemetry.flush();
  ASSERT_TRUE(server.waitForRequests(1));

  // The server holds its answer for a minute; withdrawing must not wait for it.
  const auto started = std::chrono::steady_clock::now();
  telemetry.setCollectionEnabled(false);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  server.hold(false);

  // A request that still shows the old lease never leaves.
  TelemetryRequest stale;
  stale.url = server.url() + "/batch/";
  stale.headers = {{"X-Stowmere-Consent-Lease", oldLease}};
  stale.body = R"({"api_key":"phc_endToEnd","batch":[]})";
  EXPECT_THROW(consent.send(stale, TaskHandle()), TelemetryTransportError);

  // Consent given again: a new lease, and only what was captured since arrives.
  telemetry.setCollectionEnabled(true);
  EXPECT_NE(telemetry.currentLeaseId(), oldLease);
  telemetry.capture("automatic_apply_changed", {{"enabled", false}});
  telemetry.flush();
  ASSERT_TRUE(server.waitForRequests(2));
  const auto events = arrivedEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].at("properties").at("enabled"), false);
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(EndToEndTest, AServerWhoseCertificateIsNotTrustedGetsNothing) {
  CurlTelemetryTransport systemTrust;
  TelemetryRequest request;
  request.url = server.url() + "/batch/";
  request.body = "{}";
  EXPECT_THROW(systemTrust.send(request, TaskHandle()), TelemetryTransportError);
  EXPECT_TRUE(server.requests().empty());
}

TEST(ProductTelemetryServiceTest, OnlyValidSettingsMakeTheServiceConfigured) {
  testing::TemporaryFolder folder;
  VirtualClock clock;
  ManualScheduler scheduler{clock};
  const auto valid = nlohmann::json::parse(R"({"StowmereTelemetryEnabled": "yes",
                         "StowmerePostHogProjectToken": "phc_x",
                         "StowmerePostHogHost": "https://127.0.0.1:9",
                         "StowmereTelemetryEnvironment": "debug"})");
  ProductTelemetrySettings settings{folder / "stowmere-telemetry.json",
                                    folder.path(),
                                    "app.stowmere.Stowmere",
                                    {},
                                    {},
                                    std::nullopt};
  EXPECT_FALSE(makeProductTelemetry(settings, scheduler, clock)->isConfigured());
  testing::writeFile(settings.settingsFile, valid.dump());
  EXPECT_TRUE(makeProductTelemetry(settings, scheduler, clock)->isConfigured());

  // Settings given as values (a Mac bundle's) take the file's place.
  auto disabled = valid;
  disabled["StowmereTelemetryEnabled"] = false;
  settings.settingsValues = disabled;
  EXPECT_FALSE(makeProductTelemetry(settings, scheduler, clock)->isConfigured());
  settings.settingsFile.clear();
  settings.settingsValues = valid;
  EXPECT_TRUE(makeProductTelemetry(settings, scheduler, clock)->isConfigured());
}

}  // namespace
}  // namespace stowmere

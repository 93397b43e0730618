// The consent check in front of the network: which requests may leave, in what form, and what
// revoking a lease does to transfers in flight and to requests that still carry it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "telemetry/telemetry_transport_lease.h"
#include "telemetry_fakes.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using Kind = TelemetryTransportError::Kind;

class ConsentTransportTest : public ::testing::Test {
 protected:
  TelemetryRequest requestTo(std::string url, const std::string& leaseId) {
    TelemetryRequest request;
    request.url = std::move(url);
    request.headers = {{"Content-Type", "application/json"}, {"X-Stowmere-Consent-Lease", leaseId}};
    request.body = "{}";
    return request;
  }
  // The kind of failure sending gave, or nothing when it went through.
  std::optional<Kind> failureSending(const TelemetryRequest& request) {
    try {
      consent.send(request, TaskHandle());
      return std::nullopt;
    } catch (const TelemetryTransportError& error) {
      return error.kind();
    }
  }

  testing::RecordingTransport network;
  TelemetryLeaseRegistry leases;
  TelemetryConsentTransport consent{leases, network};
  std::shared_ptr<TelemetryTransportLease> lease =
      leases.issue(*Url::parse("https://telemetry.example:8443/ingest"));
};

TEST_F(ConsentTransportTest, ARequestUnderTheLeaseLeavesWithoutItsHeaderAndWithTimeouts) {
  const auto response =
      consent.send(requestTo("https://telemetry.example:8443/batch/", lease->id()), TaskHandle());
  EXPECT_EQ(response.status, 200);
  ASSERT_EQ(network.sent.size(), 1u);
  const auto& sent = network.sent[0].request;
  EXPECT_THAT(sent.headers, ::testing::ElementsAre(std::pair<std::string, std::string>(
                                "Content-Type", "application/json")));
  EXPECT_EQ(sent.idleTimeout, 15s);
  EXPECT_EQ(sent.totalTimeout, 20s);
  EXPECT_EQ(sent.body, "{}");
}

struct UrlCase {
  const char* what;
  const char* url;
  bool allowed;
};

class ConsentUrlTest : public ConsentTransportTest,
                       public ::testing::WithParamInterface<UrlCase> {};

TEST_P(ConsentUrlTest, OnlyHttpsToTheConfiguredHostAndPortLeaves) {
  const auto& given = GetParam();
  const auto failure = failureSending(requestTo(given.url, lease->id()));
  EXPECT_EQ(failure, given.allowed ? std::nullopt : std::optional(Kind::cancelled)) << given.what;
  EXPECT_EQ(network.sent.size(), given.allowed ? 1u : 0u) << given.what;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ConsentUrlTest,
    ::testing::Values(
        UrlCase{"the batch endpoint", "https://telemetry.example:8443/batch/", true},
        UrlCase{"plain http", "http://telemetry.example:8443/batch/", false},
        UrlCase{"https in capitals", "HTTPS://telemetry.example:8443/batch/", false},
        UrlCase{"another host", "https://elsewhere.example:8443/batch/", false},
        UrlCase{"a host that only starts alike", "https://telemetry.example.evil:8443/", false},
        UrlCase{"the default port", "https://telemetry.example/batch/", false},
        UrlCase{"another port", "https://telemetry.example:443/batch/", false},
        UrlCase{"a user name", "https://ana@telemetry.example:8443/batch/", false},
        UrlCase{"a user and password", "https://ana:x@telemetry.example:8443/batch/", false},
        UrlCase{"no URL at all", "telemetry example", false}));

TEST_F(ConsentTransportTest, ARequestWithoutACurrentLeaseNeverReachesTheNetwork) {
  auto withoutLease = requestTo("https://telemetry.example:8443/batch/", "");
  withoutLease.headers.pop_back();
  EXPECT_EQ(failureSending(withoutLease), Kind::cancelled);
  EXPECT_EQ(failureSending(requestTo("https://telemetry.example:8443/batch/", "invented")),
            Kind::cancelled);
  EXPECT_TRUE(network.sent.empty());
}

TEST_F(ConsentTransportTest, ABodyOverTheLimitIsRefused) {
  auto request = requestTo("https://telemetry.example:8443/batch/", lease->id());
  request.body.assign(kMaximumTelemetryBodyBytes, 'x');
  EXPECT_EQ(failureSending(request), std::nullopt);
  request.body.push_back('x');
  EXPECT_EQ(failureSending(request), Kind::dataLengthExceedsMaximum);
  EXPECT_EQ(network.sent.size(), 1u);
}

TEST_F(ConsentTransportTest, RevokingCancelsTheTransferInFlightAndRefusesTheLeaseAfterwards) {
  network.whileSending = [&] { leases.revoke(*lease); };
  EXPECT_EQ(failureSending(requestTo("https://telemetry.example:8443/batch/", lease->id())),
            Kind::cancelled);
  ASSERT_EQ(network.sent.size(), 1u);
  EXPECT_TRUE(network.sent[0].cancellation.isCancelled());

  network.whileSending = nullptr;
  const auto next = leases.issue(*Url::parse("https://telemetry.example:8443"));
  EXPECT_EQ(failureSending(requestTo("https://telemetry.example:8443/batch/", lease->id())),
            Kind::cancelled);
  EXPECT_EQ(network.sent.size(), 1u);
  EXPECT_EQ(failureSending(requestTo("https://telemetry.example:8443/batch/", next->id())),
            std::nullopt);
}

TEST_F(ConsentTransportTest, AFinishedTransferIsNoLongerCancelledByRevoking) {
  ASSERT_EQ(failureSending(requestTo("https://telemetry.example:8443/batch/", lease->id())),
            std::nullopt);
  leases.revoke(*lease);
  EXPECT_FALSE(network.sent[0].cancellation.isCancelled());
}

}  // namespace
}  // namespace stowmere

// The PostHog telemetry service: consent, what each call sends, support codes and their
// de-duplication, and the hook that stops events of an old consent.

#include "telemetry/post_hog_product_telemetry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

#include "model/errors.h"
#include "telemetry_fakes.h"

namespace stowmere {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;

// The test expects this token and host string to reach the SDK setup and "beta" to appear as the
// environment property.
ProductTelemetryConfiguration configuration() {
  return {"phc_test", *Url::parse("https://telemetry.example:8443"),
          ProductTelemetryConfiguration::Environment::beta};
}

// The purge callback records a "purge" entry in the same call list as the SDK operations, so tests
// can check its order against setup and close.
class PostHogProductTelemetryTest : public ::testing::Test {
 protected:
  // By default the release is version 1.2.0, build 42, which the expected properties below
  // contain.
  PostHogProductTelemetry makeTelemetry(TelemetryRelease release = {"1.2.0", "42"}) {
    return PostHogProductTelemetry(
        sdk, configuration(), leases, [this] { purge(); }, release);
  }
  void purge() {
    sdk.calls.push_back({"purge", {}, {}});
    // With purgeFails set, the purge throws, to show that withdrawal carries on regardless.
    if (purgeFails) throw SystemError(EACCES, "a symbolic link");
  }

  testing::RecordingSDK sdk;
  TelemetryLeaseRegistry leases;
  bool purgeFails = false;
};

// Before consent no call reaches the SDK, not even purge, and reportError gives no support code.
TEST_F(PostHogProductTelemetryTest, NothingIsSentBeforeConsent) {
  auto telemetry = makeTelemetry();
  EXPECT_TRUE(telemetry.isConfigured());
  telemetry.capture("app_opened", {{"display_count", std::int64_t{2}}});
  telemetry.recordOperationStep("save_layout", {});
  EXPECT_EQ(telemetry.reportError(StowmereError::profileNotFound("Work"), "apply_layout", {}),
            std::nullopt);
  telemetry.flush();
  EXPECT_TRUE(sdk.calls.empty());
}

// Consent purges first, then sets the client up with the lease id as a request header, then opts
// in.
TEST_F(PostHogProductTelemetryTest, ConsentPurgesThenSetsTheClientUpWithANewLease) {
  auto telemetry = makeTelemetry();
  telemetry.setCollectionEnabled(true);
  EXPECT_THAT(sdk.operations(), ElementsAre("purge", "setup", "optIn"));
  const auto lease = telemetry.currentLeaseId();
  ASSERT_TRUE(lease.has_value());
  EXPECT_EQ(sdk.lastSetup.projectToken, "phc_test");
  EXPECT_EQ(sdk.lastSetup.host, "https://telemetry.example:8443");
  EXPECT_EQ(sdk.lastSetup.exceptionStepsMaximumBytes, 8192u);
  EXPECT_THAT(sdk.lastSetup.requestHeaders,
              ElementsAre(std::pair<std::string, std::string>("X-Stowmere-Consent-Lease", *lease)));
  // The new lease is registered in the shared registry, where find returns it.
  ASSERT_NE(leases.find(*lease), nullptr);

  // Asked again: nothing changes.
  telemetry.setCollectionEnabled(true);
  // A repeated consent adds no call: still the three from the first one.
  EXPECT_EQ(sdk.calls.size(), 3u);
  EXPECT_EQ(telemetry.currentLeaseId(), lease);
}

TEST_F(PostHogProductTelemetryTest, WithdrawingRevokesTheLeaseClosesAndPurges) {
  auto telemetry = makeTelemetry();
  telemetry.setCollectionEnabled(true);
  const auto lease = leases.find(*telemetry.currentLeaseId());
  sdk.calls.clear();
  purgeFails = true;  // its failure changes nothing

  telemetry.setCollectionEnabled(false);
  // Withdrawal closes the client before purging, then removes the revoked lease from the registry.
  EXPECT_THAT(sdk.operations(), ElementsAre("close", "purge"));
  EXPECT_FALSE(lease->isActive());
  EXPECT_EQ(leases.find(lease->id()), nullptr);
  EXPECT_EQ(telemetry.currentLeaseId(), std::nullopt);

  sdk.calls.clear();
  telemetry.setCollectionEnabled(true);
  EXPECT_THAT(sdk.operations(), ElementsAre("purge", "setup", "optIn"));
  // Renewed consent makes a fresh lease instead of reusing the revoked one.
  EXPECT_NE(telemetry.currentLeaseId(), lease->id());
}

// Quitting waits a moment for an upload the quit's flush started, then cancels it by revoking
// its lease before closing the client, whose close waits for the upload to end: never the
// transfer's own timeouts.
TEST_F(PostHogProductTelemetryTest, TheEndCancelsAnUploadInFlightBeforeClosing) {
  // Declared outside the block so they outlive the telemetry, whose destruction at the closing
  // brace is what this test observes.
  std::shared_ptr<TelemetryTransportLease> lease;
  std::optional<bool> activeWhileClosing;
  {
    auto telemetry = makeTelemetry();
    telemetry.setCollectionEnabled(true);
    lease = leases.find(*telemetry.currentLeaseId());
    sdk.calls.clear();
    // Records the lease's state at the moment close runs, to show it was revoked before.
    sdk.whileClosing = [&] { activeWhileClosing = lease->isActive(); };
  }
  EXPECT_THAT(sdk.operations(), ElementsAre("await", "close"));
  // The wait for the upload lasts at most one second.
  EXPECT_LE(sdk.awaited, std::chrono::seconds(1));
  EXPECT_EQ(activeWhileClosing, false);
}

TEST_F(PostHogProductTelemetryTest, AnEventCarriesItsAllowedKeysAndTheCommonAndFixedOnes) {
  auto telemetry = makeTelemetry();
  telemetry.setCollectionEnabled(true);
  // title and mode are not among the keys allowed for layout_saved and are dropped; window_count
  // and automatic_enabled pass.
  telemetry.capture("layout_saved", {{"window_count", std::int64_t{3}},
                                     {"automatic_enabled", true},
                                     {"title", std::string("Work")},
                                     {"mode", std::string("manual")}});
  const auto captured = sdk.callsOf("capture");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0].name, "layout_saved");
  // Besides the allowed keys come environment, release and schema version 2, plus fixed flags that
  // turn off GeoIP lookup and person profiles.
  EXPECT_EQ(captured[0].properties, (json{{"window_count", 3},
                                          {"automatic_enabled", true},
                                          {"environment", "beta"},
                                          {"release_version", "1.2.0"},
                                          {"release_build", "42"},
                                          {"schema_version", 2},
                                          {"$geoip_disable", true},
                                          {"$process_person_profile", false}}));
}

TEST_F(PostHogProductTelemetryTest, AnEmptyReleaseIsLeftOut) {
  // An empty version and build leave the release keys out instead of sending empty strings.
  auto telemetry = makeTelemetry({"", ""});
  telemetry.setCollectionEnabled(true);
  telemetry.capture("automatic_apply_changed", {{"enabled", false}});
  const auto properties = sdk.callsOf("capture").at(0).properties;
  EXPECT_FALSE(properties.contains("release_version"));
  EXPECT_FALSE(properties.contains("release_build"));
  EXPECT_EQ(properties.at("enabled"), false);
}

TEST_F(PostHogProductTelemetryTest, AnOperationStepCarriesItsOperation) {
  auto telemetry = makeTelemetry();
  telemetry.setCollectionEnabled(true);
  telemetry.recordOperationStep("open_at_login",
                                {{"requested_enabled", true}, {"display_count", std::int64_t{1}}});
  const auto steps = sdk.callsOf("step");
  ASSERT_EQ(steps.size(), 1u);
  // Every step goes under one shared name with the operation as a property; display_count is not
  // allowed for open_at_login and is left out.
  EXPECT_EQ(steps[0].name, "Stowmere operation");
  EXPECT_EQ(steps[0].properties.at("operation"), "open_at_login");
  EXPECT_EQ(steps[0].properties.at("requested_enabled"), true);
  EXPECT_EQ(steps[0].properties.at("schema_version"), 2);
  EXPECT_FALSE(steps[0].properties.contains("display_count"));
}

TEST_F(PostHogProductTelemetryTest, AnErrorIsReportedOnceAndKeepsItsSupportCode) {
  auto telemetry = makeTelemetry();
  telemetry.setCollectionEnabled(true);
  const auto invalidName = StowmereError::of(StowmereError::Case::profileNameInvalid);
  // The same error and operation give the same code and no second report, even with other
  // properties; another operation gets a code and report of its own.
  const auto first =
      telemetry.reportError(invalidName, "rename_layout", {{"mode", std::string("x")}});
  const auto second = telemetry.reportError(invalidName, "rename_layout", {});
  const auto elsewhere = telemetry.reportError(invalidName, "save_layout", {});

  ASSERT_TRUE(first.has_value());
  // A support code is PK- followed by six uppercase hexadecimal digits.
  EXPECT_TRUE(std::regex_match(*first, std::regex("PK-[0-9A-F]{6}"))) << *first;
  EXPECT_EQ(second, first);
  EXPECT_NE(elsewhere, first);
  const auto reports = sdk.callsOf("exception");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].name, "rename_layout failed (profile_name_invalid)");
  // The SDK error has code 1, the same number the descriptor table below gives profile_not_found,
  // another StowmereError.
  EXPECT_EQ(sdk.errors[0].domain, "Stowmere.ReportedError");
  EXPECT_EQ(sdk.errors[0].code, 1);
  // The fingerprint is operation:error_code:system code, with "none" when there is no system code;
  // unlike events, the report has no GeoIP or person-profile flags, and the unallowed mode is
  // dropped.
  EXPECT_EQ(reports[0].properties,
            (json{{"operation", "rename_layout"},
                  {"error_code", "profile_name_invalid"},
                  {"support_code", *first},
                  {"schema_version", 2},
                  {"$exception_fingerprint", "rename_layout:profile_name_invalid:none"},
                  {"environment", "beta"},
                  {"release_version", "1.2.0"},
                  {"release_build", "42"}}));
}

// The code for an error and operation survives withdrawing and renewing consent, and the repeat is
// still not sent again.
TEST_F(PostHogProductTelemetryTest, SupportCodesOutliveAChangeOfConsent) {
  auto telemetry = makeTelemetry();
  telemetry.setCollectionEnabled(true);
  const ProductTelemetrySignal partial;
  const auto code = telemetry.reportError(partial, "apply_layout", {});
  telemetry.setCollectionEnabled(false);
  telemetry.setCollectionEnabled(true);
  EXPECT_EQ(telemetry.reportError(partial, "apply_layout", {}), code);
  EXPECT_EQ(sdk.callsOf("exception").size(), 1u);
}

// One row: a label for failure messages, a function that throws the error, and the descriptor
// expected for it.
struct DescriptorCase {
  const char* what;
  std::function<void()> raise;
  ProductTelemetryErrorDescriptor expected;
};

class ErrorDescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

// The error is caught as std::exception, so the descriptor is worked out from the base reference;
// messages such as "Work" or "No space left on device" appear nowhere in the expected descriptors.
TEST_P(ErrorDescriptorTest, NamesTheErrorByCodesOnly) {
  try {
    GetParam().raise();
    // Reached only when raise returns without throwing.
    FAIL() << "nothing was raised";
  } catch (const std::exception& error) {
    EXPECT_EQ(productTelemetryErrorDescriptor(error), GetParam().expected) << GetParam().what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorDescriptorTest,
    ::testing::Values(DescriptorCase{"a partial apply",
                                     [] { throw ProductTelemetrySignal(); },
                                     {"restore_partially_failed", 8, std::nullopt}},
                      DescriptorCase{"our own error",
                                     [] { throw StowmereError::profileNotFound("Work"); },
                                     {"profile_not_found", 1, std::nullopt}},
                      DescriptorCase{"unreadable JSON",
                                     [] { throw DecodingError("name"); },
                                     {"decoding_failed", 3, std::nullopt}},
                      DescriptorCase{"a failed system call",
                                     [] { throw SystemError(28, "No space left on device"); },
                                     {"os_status_error", 6, 28}},
                      DescriptorCase{"a store security error",
                                     [] {
                                       // A store security error maps to unexpected_error 7 with no
                                       // system code, while a std::system_error, mapped to 7 as
                                       // well, keeps its number 13.
                                       throw ProfileStoreSecurityError(
                                           ProfileStoreSecurityError::Case::unsafeProfileFile);
                                     },
                                     {"unexpected_error", 7, std::nullopt}},
                      DescriptorCase{"a library's system error",
                                     [] { throw std::system_error(13, std::generic_category()); },
                                     {"unexpected_error", 7, 13}}));

// A system error puts its number both in the fingerprint and in system_error_code, and the SDK
// error code is 6.
TEST_F(PostHogProductTelemetryTest, TheFingerprintNamesTheSystemCode) {
  auto telemetry = makeTelemetry();
  telemetry.setCollectionEnabled(true);
  telemetry.reportError(SystemError(28, "No space left"), "save_layout", {});
  const auto report = sdk.callsOf("exception").at(0).properties;
  EXPECT_EQ(report.at("$exception_fingerprint"), "save_layout:os_status_error:28");
  EXPECT_EQ(report.at("system_error_code"), 28);
  EXPECT_EQ(sdk.errors.at(0).code, 6);
}

TEST_F(PostHogProductTelemetryTest, TheHookPassesOnlyEventsOfTheCurrentConsent) {
  // Held by unique_ptr so that reset can destroy it partway through the test.
  auto telemetry = std::make_unique<PostHogProductTelemetry>(
      sdk, configuration(), leases, [] {}, TelemetryRelease{});
  telemetry->setCollectionEnabled(true);
  const auto firstSetup = sdk.lastSetup;
  const json properties{{"window_count", 2}, {"title", "Work"}};
  // The hook strips keys not allowed for the event and adds the fixed flags, but not the common
  // keys such as environment.
  EXPECT_EQ(
      sdk.runHook("layout_saved", properties),
      (json{{"window_count", 2}, {"$geoip_disable", true}, {"$process_person_profile", false}}));

  telemetry->setCollectionEnabled(false);
  // After withdrawal the hook drops every event.
  EXPECT_EQ(sdk.runHook("layout_saved", properties), std::nullopt);
  telemetry->setCollectionEnabled(true);
  // The first setup's hook keeps rejecting events after renewed consent, while the new setup's
  // hook passes them.
  EXPECT_EQ(firstSetup.beforeSend(json{{"event", "layout_saved"}, {"properties", properties}}),
            std::nullopt);
  EXPECT_NE(sdk.runHook("layout_saved", properties), std::nullopt);

  const auto lastSetup = sdk.lastSetup;
  telemetry.reset();
  // Once the telemetry is destroyed, even the last setup's hook rejects events.
  EXPECT_EQ(lastSetup.beforeSend(json{{"event", "layout_saved"}, {"properties", properties}}),
            std::nullopt);
  EXPECT_THAT(sdk.operations(), ::testing::Contains("close"));
}

// Consent changes nothing here: no configuration, and no support code.
TEST(DisabledProductTelemetryTest, GivesNoSupportCode) {
  DisabledProductTelemetry telemetry;
  telemetry.setCollectionEnabled(true);
  EXPECT_FALSE(telemetry.isConfigured());
  EXPECT_EQ(telemetry.reportError(ProductTelemetrySignal(), "apply_layout", {}), std::nullopt);
}

}  // namespace
}  // namespace stowmere

// Whether the build's settings make a telemetry configuration, and which.

#include "telemetry/telemetry_configuration.h"

#include <gtest/gtest.h>

#include "support/temporary_folder.h"

namespace stowmere {
namespace {

using nlohmann::json;
using Environment = ProductTelemetryConfiguration::Environment;

json validSettings() {
  return json{{"StowmereTelemetryEnabled", true},
              {"StowmerePostHogProjectToken", "phc_Ab9_-x"},
              {"StowmerePostHogHost", "https://eu.i.posthog.com"},
              {"StowmereTelemetryEnvironment", "beta"}};
}

TEST(TelemetryConfigurationTest, ValidSettingsGiveTheirConfiguration) {
  const auto configuration = productTelemetryConfiguration(validSettings());
  ASSERT_TRUE(configuration.has_value());
  EXPECT_EQ(configuration->projectToken, "phc_Ab9_-x");
  EXPECT_EQ(configuration->host.absoluteString, "https://eu.i.posthog.com");
  EXPECT_EQ(configuration->environment, Environment::beta);
}

TEST(TelemetryConfigurationTest, AHostInCapitalsIsSpelledTheWayTheTransportAccepts) {
  auto settings = validSettings();
  settings["StowmerePostHogHost"] = "HTTPS://eu.i.posthog.com:8443";
  EXPECT_EQ(productTelemetryConfiguration(settings)->host.absoluteString,
            "https://eu.i.posthog.com:8443");
}

struct SettingCase {
  const char* what;
  const char* key;
  json value;  // null: the key is left out
  bool configured;
};

class TelemetrySettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(TelemetrySettingTest, DecidesWhetherTheBuildSendsAnything) {
  const auto& given = GetParam();
  auto settings = validSettings();
  if (given.value.is_null()) {
    settings.erase(given.key);
  } else {
    settings[given.key] = given.value;
  }
  EXPECT_EQ(productTelemetryConfiguration(settings).has_value(), given.configured) << given.what;
}

constexpr const char* kEnabled = "StowmereTelemetryEnabled";
constexpr const char* kToken = "StowmerePostHogProjectToken";
constexpr const char* kHost = "StowmerePostHogHost";
constexpr const char* kEnvironment = "StowmereTelemetryEnvironment";

INSTANTIATE_TEST_SUITE_P(
    Settings, TelemetrySettingTest,
    ::testing::Values(
        SettingCase{"enabled missing", kEnabled, nullptr, false},
        SettingCase{"enabled false", kEnabled, false, false},
        SettingCase{"enabled as \" No \"", kEnabled, " No ", false},
        SettingCase{"enabled as \"0\"", kEnabled, "0", false},
        SettingCase{"enabled as \"on\"", kEnabled, "on", false},
        SettingCase{"enabled as \" YES \"", kEnabled, " YES ", true},
        SettingCase{"enabled as \"True\"", kEnabled, "True", true},
        SettingCase{"enabled as \"1\"", kEnabled, "1", true},
        SettingCase{"enabled as the number 1", kEnabled, 1, true},
        SettingCase{"enabled as the number 0", kEnabled, 0, false},
        SettingCase{"token missing", kToken, nullptr, false},
        SettingCase{"token without its prefix", kToken, "Ab9", false},
        SettingCase{"token that is only the prefix", kToken, "phc_", false},
        SettingCase{"token naming a folder above", kToken, "phc_../x", false},
        SettingCase{"token with a space", kToken, "phc_a b", false},
        SettingCase{"token as number", kToken, 12, false},
        SettingCase{"host over http", kHost, "http://eu.i.posthog.com", false},
        SettingCase{"host in upper case scheme", kHost, "HTTPS://eu.i.posthog.com", true},
        SettingCase{"host with a port and path", kHost, "https://127.0.0.1:8443/ingest", true},
        SettingCase{"host without a host name", kHost, "https:///batch", false},
        SettingCase{"host with a user name", kHost, "https://ana@eu.i.posthog.com", false},
        SettingCase{"host with a password", kHost, "https://ana:secret@eu.i.posthog.com", false},
        SettingCase{"host that is no URL", kHost, "eu.i.posthog.com", false},
        SettingCase{"environment missing", kEnvironment, nullptr, false},
        SettingCase{"environment in capitals", kEnvironment, "PRODUCTION", true},
        SettingCase{"environment unknown", kEnvironment, "staging", false},
        SettingCase{"environment with spaces", kEnvironment, " beta", false}));

TEST(TelemetryConfigurationTest, TheSettingsFileIsReadLikeTheInformationDictionary) {
  testing::TemporaryFolder folder;
  const auto file = folder / "stowmere-telemetry.json";
  EXPECT_FALSE(readProductTelemetryConfiguration(file).has_value());

  testing::writeFile(file, validSettings().dump());
  EXPECT_EQ(readProductTelemetryConfiguration(file),
            productTelemetryConfiguration(validSettings()));

  testing::writeFile(file, "{\"StowmereTelemetryEnabled\": true,");
  EXPECT_FALSE(readProductTelemetryConfiguration(file).has_value());
  testing::writeFile(file, "[1, 2]");
  EXPECT_FALSE(readProductTelemetryConfiguration(file).has_value());
}

}  // namespace
}  // namespace stowmere

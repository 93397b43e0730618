// Which builds may update themselves, and which download addresses an update may come from.

#include "updates/app_update_configuration.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "update_test_settings.h"

namespace stowmere {
namespace {

using testing::updatableBuild;

TEST(AppUpdateConfigurationTest, ACompleteBuildIsConfiguredWithTheFixedFeed) {
  // updatableBuild supplies every update setting as a complete build has it.
  const auto configuration = appUpdateConfiguration(updatableBuild());
  ASSERT_TRUE(configuration);
  EXPECT_EQ(configuration->feedURL.absoluteString,
            "https://stowmere.app/updates/stable/appcast.xml");
  // An empty build information has no settings, so there is no configuration.
  EXPECT_FALSE(appUpdateConfiguration({}));
}

// Every setting must be present, of its kind and exactly as expected; one setting off is enough
// for no updater to be created at all.
TEST(AppUpdateConfigurationTest, OneSettingMissingOrDifferentMeansNoConfiguration) {
  namespace keys = updateSettingKeys;
  // The fixed feed address, from which the rejected variants below are formed.
  const std::string feed(updateFeedURL);
  // Removing a required setting, giving it another kind, or setting a required flag to false each
  // refuses configuration. allowsAutomaticUpdates is the reverse: it is refused when true, and
  // also when it is missing.
  const struct {
    std::string_view key;
    std::optional<BundleValue> value;  // nothing removes the setting
    bool configured;
  } cases[] = {
      {keys::updatesEnabled, std::nullopt, false},
      {keys::updatesEnabled, false, false},
      {keys::updatesEnabled, 1.0, false},  // a number is not a boolean
      {keys::updatesEnabled, std::string("true"), false},
      {keys::requiresSignedFeed, std::nullopt, false},
      {keys::requiresSignedFeed, false, false},
      {keys::verifiesBeforeExtraction, std::nullopt, false},
      {keys::verifiesBeforeExtraction, false, false},
      {keys::allowsAutomaticUpdates, true, false},
      {keys::allowsAutomaticUpdates, std::nullopt, false},  // unattended installs must be refused
      {keys::allowsAutomaticUpdates, 0.0, false},
      // The signing key: 32 bytes in standard Base64, not one byte repeated.
      {keys::publicSigningKey, std::nullopt, false},
      {keys::publicSigningKey, OtherBundleValue{}, false},
      {keys::publicSigningKey, std::string("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="), false},
      {keys::publicSigningKey, std::string("BwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwc="), false},
      {keys::publicSigningKey, std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg=="), false},
      {keys::publicSigningKey, std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"), false},
      {keys::publicSigningKey, std::string("AAECAwQFBgcICQoLDA0O\nDxAREhMUFRYXGBkaGxwdHh8="),
       false},
      {keys::publicSigningKey, std::string("yMnKy8zNzs_Q0dLT1NXW19jZ2tvc3d7f4OHi4-Tl5uc="), false},
      {keys::publicSigningKey, std::string("yMnKy8zNzs/Q0dLT1NXW19jZ2tvc3d7f4OHi4+Tl5uc="), true},
      // The feed: exactly the fixed address.
      {keys::feedURL, std::nullopt, false},
      {keys::feedURL, OtherBundleValue{}, false},
      {keys::feedURL, feed + "?channel=beta", false},
      {keys::feedURL, feed + "#top", false},
      {keys::feedURL, std::string("https://stowmere.app:443/updates/stable/appcast.xml"), false},
      {keys::feedURL, std::string("http://stowmere.app/updates/stable/appcast.xml"), false},
      {keys::feedURL, std::string("https://ana@stowmere.app/updates/stable/appcast.xml"), false},
      {keys::feedURL, std::string("https://ana:pw@stowmere.app/updates/stable/appcast.xml"), false},
      {keys::feedURL, std::string("https://www.stowmere.app/updates/stable/appcast.xml"), false},
      {keys::feedURL, std::string("https://STOWMERE.APP/updates/stable/appcast.xml"), false},
      {keys::feedURL, std::string("https://stowmere.app/updates/beta/appcast.xml"), false},
      {keys::feedURL, std::string("https://stowmere.app/updates/stable/appcast.xml/"), false},
      {keys::feedURL, std::string("https://stowmere.app/updates/stable/../stable/appcast.xml"),
       false},
      {keys::feedURL, std::string("not a url"), false},
  };
  // Each case starts again from a complete build, so the one setting changed or removed alone
  // decides the outcome; every case is refused except the last signing key. For the feed, any one
  // of these is enough to refuse: a query, a fragment, an explicit port, plain http, user
  // information, another or upper-cased host, another channel, a trailing slash or dot segments.
  for (const auto& c : cases) {
    auto information = updatableBuild();
    if (c.value) {
      information.insert_or_assign(std::string(c.key), *c.value);
    } else {
      information.erase(std::string(c.key));
    }
    // Only text values are printed; anything else shows as not a text.
    const std::string shown = c.value && std::holds_alternative<std::string>(*c.value)
                                  ? std::get<std::string>(*c.value)
                                  : "(not a text)";
    EXPECT_EQ(appUpdateConfiguration(information).has_value(), c.configured)
        << c.key << " = " << shown;
  }
}

TEST(AppUpdateConfigurationTest, DownloadsComeOnlyAsVersionedDiskImagesFromTheDownloadHost) {
  const struct {
    std::string address;
    bool expected;
  } cases[] = {
      {"https://downloads.stowmere.app/Stowmere-1.2.3.dmg", true},
      {"https://downloads.stowmere.app/Stowmere-10.0.214.dmg", true},
      {"https://downloads.stowmere.app/Stowmere-1.2.dmg", false},
      {"https://downloads.stowmere.app/Stowmere-1.2.3.4.dmg", false},
      {"https://downloads.stowmere.app/downloads/Stowmere-1.2.3.dmg", false},
      {"https://downloads.stowmere.app/Stowmere-1.2.3.zip", false},
      {"https://downloads.stowmere.app/Stowmere-1.2.3.dmg.zip", false},
      {"https://downloads.stowmere.app/stowmere-1.2.3.dmg", false},
      {"https://downloads.stowmere.app/Stowmere-1.2.x.dmg", false},
      {"https://stowmere.app/Stowmere-1.2.3.dmg", false},
      {"https://downloads.stowmere.app.example.com/Stowmere-1.2.3.dmg", false},
      {"http://downloads.stowmere.app/Stowmere-1.2.3.dmg", false},
      {"https://downloads.stowmere.app:443/Stowmere-1.2.3.dmg", false},
      {"https://ana@downloads.stowmere.app/Stowmere-1.2.3.dmg", false},
      {"https://ana:pw@downloads.stowmere.app/Stowmere-1.2.3.dmg", false},
      {"https://downloads.stowmere.app/Stowmere-1.2.3.dmg?mirror=1", false},
      {"https://downloads.stowmere.app/Stowmere-1.2.3.dmg#part", false},
      {"https://downloads.stowmere.app/x%2F..%2FStowmere-1.2.3.dmg", false},
      {"file:///Stowmere-1.2.3.dmg", false},
      {"", false},
  };
  // A download must use https on the download host with no port, user information, query or
  // fragment. It must name a file at the root made of the capitalised name prefix, exactly three
  // numeric version parts and the .dmg ending. Percent-encoded path characters are refused.
  for (const auto& c : cases) {
    EXPECT_EQ(isExpectedDownloadAddress(c.address), c.expected) << c.address;
  }
}

}  // namespace
}  // namespace stowmere

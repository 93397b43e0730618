#pragma once

// Whether this build may update itself, and the addresses updates may come from. The build says
// so in its information dictionary; every setting must hold exactly as expected, so that a build
// whose settings were tampered with or left half-done never creates an updater at all.

#include <optional>
#include <string_view>

#include "model/url.h"
#include "platform/bundle_information.h"

namespace stowmere {

// The product's web site (the feed, and where users get a build by hand) and its download host.
inline constexpr std::string_view productWebsiteHost = "stowmere.app";
inline constexpr std::string_view productDownloadHost = "downloads.stowmere.app";
// The one feed updates are read from: the web site's stable channel.
inline constexpr std::string_view updateFeedURL = "https://stowmere.app/updates/stable/appcast.xml";

// The information-dictionary settings the check reads: ours, then the update framework's.
namespace updateSettingKeys {
inline constexpr std::string_view updatesEnabled = "StowmereUpdatesEnabled";
inline constexpr std::string_view requiresSignedFeed = "SURequireSignedFeed";
inline constexpr std::string_view verifiesBeforeExtraction = "SUVerifyUpdateBeforeExtraction";
inline constexpr std::string_view allowsAutomaticUpdates = "SUAllowsAutomaticUpdates";
inline constexpr std::string_view publicSigningKey = "SUPublicEDKey";
inline constexpr std::string_view feedURL = "SUFeedURL";
}  // namespace updateSettingKeys

struct AppUpdateConfiguration {
  Url feedURL;
  friend bool operator==(const AppUpdateConfiguration&, const AppUpdateConfiguration&) = default;
};

// The configuration when every setting holds: updates enabled; a signed feed required; an update
// verified before it is extracted; no unattended installation; a public signing key in standard
// Base64 for 32 bytes that are not all one value; and the feed URL exactly `updateFeedURL`.
// Nothing when any setting is missing, of another kind, or different.
std::optional<AppUpdateConfiguration> appUpdateConfiguration(const BundleInformation& information);

// Whether an update may be downloaded from `address`: https on the download host, no user,
// password, port, query or fragment, and a disk image named after the product with a three-part
// version at the host's root ("/Stowmere-1.2.3.dmg").
bool isExpectedDownloadAddress(std::string_view address);

}  // namespace stowmere

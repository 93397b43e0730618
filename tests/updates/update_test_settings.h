#pragma once

// The information dictionary of a build that may update itself, which tests change one setting
// at a time.

#include "platform/bundle_information.h"
#include "updates/app_update_configuration.h"

namespace stowmere::testing {

// 32 bytes 0, 1, … 31 in standard Base64.
inline constexpr std::string_view kSigningKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

inline BundleInformation updatableBuild() {
  namespace keys = updateSettingKeys;
  return {
      {std::string(keys::updatesEnabled), true},
      {std::string(keys::requiresSignedFeed), true},
      {std::string(keys::verifiesBeforeExtraction), true},
      {std::string(keys::allowsAutomaticUpdates), false},
      {std::string(keys::publicSigningKey), std::string(kSigningKey)},
      {std::string(keys::feedURL), std::string(updateFeedURL)},
      {"CFBundleShortVersionString", std::string("1.4")},
  };
}

}  // namespace stowmere::testing

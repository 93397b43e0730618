#pragma once

#include "platform/application_preferences.h"
#include "platform/preferences_storing.h"

namespace stowmere {

// The standard user defaults (the application's own defaults domain) behind the preferences port
// (Apple only). What each stored kind reads as is `preferenceValue`'s decision.
class UserDefaultsPreferences final : public PreferencesStoring {
 public:
  std::optional<PreferenceValue> value(std::string_view key) override;
  void setValue(std::string_view key, PreferenceValue value) override;
};

// CFPreferencesCopyAppValue behind the other applications' preferences port (Apple only): the
// current user's value, with the domain's cached values refreshed before every reading.
class CoreFoundationApplicationPreferences final : public ApplicationPreferenceReading {
 public:
  ForeignPreferenceValue value(std::string_view domain, std::string_view key) override;
};

}  // namespace stowmere

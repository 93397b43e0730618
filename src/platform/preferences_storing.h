#pragma once

// The user's preferences: a handful of values under fixed keys. A value's absence is meaningful
// (it selects the default, and for the diagnostics choice it means "not asked yet"), so readers
// ask whether a key is stored before they use its value.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace stowmere {

// A stored value as it was found: preferences files may hold anything under a key.
using PreferenceValue = std::variant<bool, std::int64_t, double, std::string>;

class PreferencesStoring {
 public:
  virtual ~PreferencesStoring() = default;
  // The value stored under the key, of whatever type it has; nothing when the key is absent.
  virtual std::optional<PreferenceValue> value(std::string_view key) = 0;
  // Stores the value at once.
  virtual void setValue(std::string_view key, PreferenceValue value) = 0;
};

// A stored boolean as the system's defaults read one: true, a non-zero number, or the text
// "true"/"yes"/"1" (any case); anything else stored is false.
bool booleanValue(const PreferenceValue& value);
// The boolean under the key when one is stored, otherwise the default: a stored false is honoured.
bool booleanPreference(PreferencesStoring& preferences, std::string_view key, bool defaultValue);
bool hasPreference(PreferencesStoring& preferences, std::string_view key);

// Preferences that live only as long as the object; for tests and for runs that keep nothing.
class InMemoryPreferences final : public PreferencesStoring {
 public:
  InMemoryPreferences() = default;
  explicit InMemoryPreferences(std::map<std::string, PreferenceValue, std::less<>> values)
      : values_(std::move(values)) {}
  std::optional<PreferenceValue> value(std::string_view key) override;
  void setValue(std::string_view key, PreferenceValue value) override;
  const std::map<std::string, PreferenceValue, std::less<>>& values() const { return values_; }

 private:
  std::map<std::string, PreferenceValue, std::less<>> values_;
};

}  // namespace stowmere

/*
 * Reads booleans out of loosely typed stored values and keeps a store in memory; booleanPreference
 * and hasPreference only go through the store's value lookup, so any PreferencesStoring serves
 * them.
 */
#include "platform/preferences_storing.h"

#include <algorithm>
#include <cctype>

namespace stowmere {

bool booleanValue(const PreferenceValue& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer != 0;
  if (const auto* number = std::get_if<double>(&value)) return *number != 0;
  // With bool and both numbers ruled out, the variant holds a string; it is lowercased first, so
  // "YES" and "True" read as true while "on", "2" or " yes" read as false.
  std::string text = std::get<std::string>(value);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text == "true" || text == "yes" || text == "1";
}

bool booleanPreference(PreferencesStoring& preferences, std::string_view key, bool defaultValue) {
  const auto stored = preferences.value(key);
  return stored ? booleanValue(*stored) : defaultValue;
}

bool hasPreference(PreferencesStoring& preferences, std::string_view key) {
  return preferences.value(key).has_value();
}

std::optional<PreferenceValue> InMemoryPreferences::value(std::string_view key) {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void InMemoryPreferences::setValue(std::string_view key, PreferenceValue value) {
  values_.insert_or_assign(std::string(key), std::move(value));
}

}  // namespace stowmere

#pragma once

// The user's preferences: a handful of values under fixed keys. A value's absence is meaningful
// (it selects the default, and for the diagnostics choice it means "not asked yet"), so readers
// ask whether a key is stored before they use its value.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/file_system.h"

namespace stowmere {

namespace preferenceKeys {
inline constexpr std::string_view automaticDisplayRestoreEnabled = "automaticDisplayRestoreEnabled";
inline constexpr std::string_view displayEventNotificationsEnabled =
    "displayEventNotificationsEnabled";
inline constexpr std::string_view restoreAfterWakeEnabled = "restoreAfterWakeEnabled";
inline constexpr std::string_view anonymousDiagnosticsEnabled = "anonymousDiagnosticsEnabled";
inline constexpr std::string_view onboardingStepVersion1 = "onboardingStepVersion1";
}  // namespace preferenceKeys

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

// Preferences as one JSON object in a file (preferences.json in the preferences folder). The file
// is read once, at creation; every change rewrites it through a temporary file and an atomic
// rename. A missing file is an empty set of preferences; a file that is not a JSON object is
// treated as empty too and is replaced at the first change.
class JsonFilePreferences final : public PreferencesStoring {
 public:
  static constexpr std::string_view kFileName = "preferences.json";

  JsonFilePreferences(FileSystemAccessing& fileSystem, std::filesystem::path folder);
  std::optional<PreferenceValue> value(std::string_view key) override;
  // Fails with the file system's error; the value is then not kept either.
  void setValue(std::string_view key, PreferenceValue value) override;

  std::filesystem::path filePath() const { return folder_ / kFileName; }

 private:
  void write(const std::map<std::string, PreferenceValue, std::less<>>& values);

  FileSystemAccessing& fileSystem_;
  std::filesystem::path folder_;
  std::map<std::string, PreferenceValue, std::less<>> values_;
};

}  // namespace stowmere

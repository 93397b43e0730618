#pragma once

// The keys of the user's preferences and the file that keeps them on Linux.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/preferences_storing.h"

namespace stowmere {

namespace preferenceKeys {
inline constexpr std::string_view automaticDisplayRestoreEnabled = "automaticDisplayRestoreEnabled";
inline constexpr std::string_view displayEventNotificationsEnabled =
    "displayEventNotificationsEnabled";
inline constexpr std::string_view restoreAfterWakeEnabled = "restoreAfterWakeEnabled";
inline constexpr std::string_view anonymousDiagnosticsEnabled = "anonymousDiagnosticsEnabled";
inline constexpr std::string_view onboardingStepVersion1 = "onboardingStepVersion1";
}  // namespace preferenceKeys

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

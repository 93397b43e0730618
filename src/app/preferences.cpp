/*
 * Keeps preferences as one JSON object in a file, read once at construction into `values_` and
 * written back whole on each change. Reading keeps only booleans, integers, floats and strings. A
 * missing file, unparsable text or a top level that isn't an object leaves the map empty. Each
 * write creates the folder with owner-only permissions and replaces the file atomically and
 * durably with owner-only permissions.
 */
#include "app/preferences.h"

#include <nlohmann/json.hpp>

#include "model/errors.h"
#include "platform/atomic_write.h"

namespace stowmere {
namespace {

std::optional<PreferenceValue> fromJson(const nlohmann::json& json) {
  if (json.is_boolean()) return PreferenceValue(json.get<bool>());
  // Integers are tested before floats, so a stored 3 comes back as an integer and 3.0 as a double.
  if (json.is_number_integer()) return PreferenceValue(json.get<std::int64_t>());
  if (json.is_number_float()) return PreferenceValue(json.get<double>());
  if (json.is_string()) return PreferenceValue(json.get<std::string>());
  return std::nullopt;  // arrays, objects and null are no value any preference could use
}

nlohmann::json toJson(const PreferenceValue& value) {
  return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

}  // namespace

JsonFilePreferences::JsonFilePreferences(FileSystemAccessing& fileSystem,
                                         std::filesystem::path folder)
    : fileSystem_(fileSystem), folder_(std::move(folder)) {
  if (!fileSystem_.status(filePath()).exists) return;
  // Parsing without exceptions returns a discarded value on bad text, which fails the object test
  // below, so a damaged file reads as empty.
  const auto document = nlohmann::json::parse(fileSystem_.readFile(filePath()), nullptr, false);
  if (!document.is_object()) return;
  for (const auto& [key, json] : document.items()) {
    if (auto value = fromJson(json)) values_.emplace(key, std::move(*value));
  }
}

std::optional<PreferenceValue> JsonFilePreferences::value(std::string_view key) {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void JsonFilePreferences::setValue(std::string_view key, PreferenceValue value) {
  // The change is made on a copy and kept only after `write` returns, so a write that throws
  // leaves `values_` as it was.
  auto changed = values_;
  changed.insert_or_assign(std::string(key), std::move(value));
  // An unchanged value is skipped only while the file exists, so setting a value that is already
  // in memory still creates the file when it is missing.
  if (changed == values_ && fileSystem_.status(filePath()).exists) return;
  write(changed);
  values_ = std::move(changed);
}

void JsonFilePreferences::write(const std::map<std::string, PreferenceValue, std::less<>>& values) {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, value] : values) document[key] = toJson(value);
  fileSystem_.createDirectories(folder_, 0700);
  writeFileAtomically(fileSystem_, filePath(), uniqueTemporaryPath(filePath(), "preferences"),
                      document.dump(2) + "\n", 0600, WriteDurability::durable);
}

}  // namespace stowmere

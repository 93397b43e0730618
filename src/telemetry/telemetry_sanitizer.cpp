/*
 * Holds the fixed allow-lists of property keys for telemetry events and operations, and reduces an
 * outgoing event's properties to values of the permitted types. The two lookup functions do a
 * linear search over name-to-keys tables. They return a span over static arrays, or nothing for a
 * name that is not listed. sanitizedTelemetryProperties does not use those per-event lists. It
 * checks every key against three type lists. For an "$exception" event it also rebuilds the
 * exception list from scratch, keeping only types, mechanism flags and raw frames with code
 * addresses. All tables are constexpr, and no state is shared between calls.
 */
#include "telemetry/telemetry_sanitizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "telemetry/product_telemetry.h"

namespace stowmere {
namespace {

using Keys = std::span<const std::string_view>;

// Each key list is a plain array that converts to a span when placed in the tables below, so the
// spans refer to static storage for the whole run.
constexpr std::string_view kAppOpened[] = {"display_count", "profile_count"};
constexpr std::string_view kOnboardingCompleted[] = {"automation_enabled", "notifications_enabled",
                                                     "open_at_login_enabled"};
// One list serves both layout_saved and layout_updated.
constexpr std::string_view kProfile[] = {"display_count", "desktop_count", "window_count",
                                         "profile_format_version", "automatic_enabled"};
constexpr std::string_view kAutomaticApplyChanged[] = {"enabled"};
constexpr std::string_view kAutomaticApplyDecision[] = {
    "result", "reason", "display_count", "automatic_profile_count", "stabilization_duration_ms"};
constexpr std::string_view kApplyStarted[] = {"display_count",     "desktop_count",
                                              "window_count",      "profile_format_version",
                                              "automatic_enabled", "mode"};
// This list is also the key list of the applyLayout operation in kOperations.
constexpr std::string_view kApplyCompleted[] = {"display_count",
                                                "desktop_count",
                                                "window_count",
                                                "profile_format_version",
                                                "automatic_enabled",
                                                "mode",
                                                "status",
                                                "restored_count",
                                                "skipped_count",
                                                "failed_count",
                                                "created_desktop_count",
                                                "duration_ms",
                                                "desktop_phase_duration_ms",
                                                "application_phase_duration_ms",
                                                "window_phase_duration_ms"};
constexpr std::string_view kApplyCancelled[] = {"display_count",
                                                "desktop_count",
                                                "window_count",
                                                "profile_format_version",
                                                "automatic_enabled",
                                                "mode",
                                                "duration_ms",
                                                "desktop_phase_duration_ms",
                                                "application_phase_duration_ms",
                                                "window_phase_duration_ms"};
constexpr std::string_view kOpenAtLogin[] = {"requested_enabled"};

// The first entry whose name matches wins; an event name that is absent here makes
// allowedEventKeys return nothing.
constexpr std::pair<std::string_view, Keys> kEvents[] = {
    {"app_opened", kAppOpened},
    {"onboarding_completed", kOnboardingCompleted},
    {"layout_saved", kProfile},
    {"layout_updated", kProfile},
    {"automatic_apply_changed", kAutomaticApplyChanged},
    {"automatic_apply_decision", kAutomaticApplyDecision},
    {"layout_apply_started", kApplyStarted},
    {"layout_apply_completed", kApplyCompleted},
    {"layout_apply_cancelled", kApplyCancelled},
};

namespace operations = telemetryOperations;
// An empty span marks an operation that is known but carries no keys; that differs from an
// unlisted operation, for which allowedOperationKeys returns nothing.
constexpr std::pair<std::string_view, Keys> kOperations[] = {
    {operations::runtimeRefresh, {}},
    {operations::openAtLogin, kOpenAtLogin},
    {operations::openSystemSettings, {}},
    {operations::saveLayout, {}},
    {operations::updateLayout, {}},
    {operations::renameLayout, {}},
    {operations::deleteLayout, {}},
    {operations::configureAutomaticApply, {}},
    {operations::stabilizeDisplayTopology, {}},
    {operations::applyLayout, kApplyCompleted},
};

// sanitizedTelemetryProperties keeps a key only if it appears in one of these three lists with a
// value of that list's type, whatever the event is. A key that is allowed for an event but missing
// here is still dropped.
constexpr std::string_view kNumericKeys[] = {"schema_version",
                                             "display_count",
                                             "desktop_count",
                                             "window_count",
                                             "profile_count",
                                             "profile_format_version",
                                             "automatic_profile_count",
                                             "restored_count",
                                             "skipped_count",
                                             "failed_count",
                                             "created_desktop_count",
                                             "duration_ms",
                                             "stabilization_duration_ms",
                                             "desktop_phase_duration_ms",
                                             "application_phase_duration_ms",
                                             "window_phase_duration_ms",
                                             "system_error_code"};
constexpr std::string_view kBooleanKeys[] = {
    "automatic_enabled", "automation_enabled", "notifications_enabled", "open_at_login_enabled",
    "enabled",           "requested_enabled"};
constexpr std::string_view kStringKeys[] = {"environment",
                                            "release_version",
                                            "release_build",
                                            "operation",
                                            "error_code",
                                            "support_code",
                                            "mode",
                                            "status",
                                            "result",
                                            "reason",
                                            "$exception_fingerprint"};

// Longer strings are rejected whole. Exceptions and frames past these counts are cut off, not
// rejected.
constexpr std::size_t kMaximumStringLength = 200;
constexpr std::size_t kMaximumExceptions = 8;
constexpr std::size_t kMaximumFrames = 128;

// Linear scan in table order; the returned span points into the static arrays, so it stays valid
// after the call.
std::optional<Keys> keysFor(std::span<const std::pair<std::string_view, Keys>> table,
                            std::string_view name) {
  for (const auto& [entry, keys] : table) {
    if (entry == name) return keys;
  }
  return std::nullopt;
}

// Exact, case-sensitive match: "Display_Count" does not match "display_count".
bool contains(Keys keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool isFiniteNumber(const nlohmann::json& value) {
  // Integers and unsigned numbers always pass; a float passes only if it is finite, so 1.5 is kept
  // and infinity is not.
  return value.is_number() && (!value.is_number_float() || std::isfinite(value.get<double>()));
}

bool isSafeString(const nlohmann::json& value) {
  // The is_string test runs first, which keeps get_ref from being called on a non-string, where
  // nlohmann throws a type error.
  return value.is_string() && isSafeTelemetryString(value.get_ref<const std::string&>());
}

// "0x" and 1 to 16 hexadecimal digits.
bool isCodeAddress(const nlohmann::json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  // The prefix check is case-sensitive, and the size bounds allow 1 to 16 digits after "0x":
  // "0x1f" passes, "0x" (size 2) and "0X1f" fail, and 17 digits (size 19) fail.
  if (!text.starts_with("0x") || text.size() < 3 || text.size() > 18) return false;
  return std::all_of(text.begin() + 2, text.end(),
                     [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool isNonNegativeInteger(const nlohmann::json& value) {
  // Floats fail because is_number_integer is false for them. Signed integers pass only if they are
  // zero or more, so -1 is dropped.
  return value.is_number_unsigned() ||
         (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// Copies `key` from `from` when `keep` accepts its value.
template <typename Rule>
void copyIf(const nlohmann::json& from, nlohmann::json& to, std::string_view key, Rule keep) {
  // A missing key or a rejected value leaves `to` untouched; no default is written in its place.
  const auto found = from.find(key);
  if (found != from.end() && keep(*found)) to[std::string(key)] = *found;
}

// Builds a new frame rather than editing the given one, so any key not copied here never leaves.
nlohmann::json sanitizedFrame(const nlohmann::json& frame) {
  nlohmann::json result = nlohmann::json::object();
  result["platform"] = "apple";
  // Copied without a check because sanitizedStacktrace passes only frames whose instruction_addr
  // exists and is a code address; const operator[] requires the key to be present.
  result["instruction_addr"] = frame["instruction_addr"];
  copyIf(frame, result, "function", isSafeString);
  copyIf(frame, result, "image_addr", isCodeAddress);
  copyIf(frame, result, "lineno", isNonNegativeInteger);
  copyIf(frame, result, "colno", isNonNegativeInteger);
  copyIf(frame, result, "in_app", [](const auto& value) { return value.is_boolean(); });
  return result;
}

// A stack trace that is not an object, or whose type is missing or not "raw", yields nothing. If
// "frames" is missing or not an array, the result is a raw trace with an empty frame list.
std::optional<nlohmann::json> sanitizedStacktrace(const nlohmann::json& stacktrace) {
  if (!stacktrace.is_object() || stacktrace.value("type", nlohmann::json()) != "raw") {
    return std::nullopt;
  }
  nlohmann::json frames = nlohmann::json::array();
  const auto given = stacktrace.find("frames");
  if (given != stacktrace.end() && given->is_array()) {
    // The cap counts entries examined, not entries kept. With 200 frames of which 3 among the
    // first 128 are not apple frames, 125 frames are kept.
    const auto count = std::min(given->size(), kMaximumFrames);
    for (std::size_t index = 0; index < count; ++index) {
      const auto& frame = (*given)[index];
      if (!frame.is_object() || frame.value("platform", nlohmann::json()) != "apple") continue;
      const auto address = frame.find("instruction_addr");
      if (address == frame.end() || !isCodeAddress(*address)) continue;
      frames.push_back(sanitizedFrame(frame));
    }
  }
  return nlohmann::json{{"type", "raw"}, {"frames", std::move(frames)}};
}

// The message is always replaced by fixed text, so the original description never leaves. A type
// that is not a safe string becomes "Error". A non-object entry gets only value and type.
nlohmann::json sanitizedException(const nlohmann::json& entry) {
  nlohmann::json result = nlohmann::json::object();
  result["value"] = "Stowmere error";
  const auto type = entry.is_object() ? entry.find("type") : entry.end();
  result["type"] = type != entry.end() && isSafeString(*type) ? *type : nlohmann::json("Error");
  if (!entry.is_object()) return result;
  if (const auto mechanism = entry.find("mechanism");
      mechanism != entry.end() && mechanism->is_object()) {
    nlohmann::json kept = nlohmann::json::object();
    copyIf(*mechanism, kept, "type", isSafeString);
    copyIf(*mechanism, kept, "handled", [](const auto& value) { return value.is_boolean(); });
    copyIf(*mechanism, kept, "synthetic", [](const auto& value) { return value.is_boolean(); });
    // The mechanism is written even when all of its fields were rejected, and then it is an empty
    // object.
    result["mechanism"] = std::move(kept);
  }
  if (const auto stacktrace = entry.find("stacktrace"); stacktrace != entry.end()) {
    // When sanitizedStacktrace rejects the trace, the exception carries no stacktrace key at all.
    if (auto kept = sanitizedStacktrace(*stacktrace)) result["stacktrace"] = std::move(*kept);
  }
  return result;
}

}  // namespace

std::optional<Keys> allowedEventKeys(std::string_view event) { return keysFor(kEvents, event); }

std::optional<Keys> allowedOperationKeys(std::string_view operation) {
  return keysFor(kOperations, operation);
}

bool isSafeTelemetryString(std::string_view text) {
  // Length counts bytes. "layout_apply:v2" passes; "a b" fails on the space, and an empty string
  // fails outright.
  if (text.empty() || text.size() > kMaximumStringLength) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == '.' || c == ':' || c == '$' || c == '-';
  });
}

// Wrong types are dropped, not converted: "display_count": "3" disappears. A non-object
// `properties` yields only the two fixed flags.
nlohmann::json sanitizedTelemetryProperties(std::string_view event,
                                            const nlohmann::json& properties) {
  nlohmann::json result = nlohmann::json::object();
  if (properties.is_object()) {
    for (const auto& [key, value] : properties.items()) {
      const bool kept = (contains(kNumericKeys, key) && isFiniteNumber(value)) ||
                        (contains(kBooleanKeys, key) && value.is_boolean()) ||
                        (contains(kStringKeys, key) && isSafeString(value));
      if (kept) result[key] = value;
    }
    const auto exceptions = properties.find("$exception_list");
    // "$exception_list" is in no type list, so it can only come out through this rebuild, and only
    // for the "$exception" event.
    if (event == "$exception" && exceptions != properties.end() && exceptions->is_array()) {
      nlohmann::json list = nlohmann::json::array();
      // Only the first 8 entries are rebuilt; the rest are dropped.
      const auto count = std::min(exceptions->size(), kMaximumExceptions);
      for (std::size_t index = 0; index < count; ++index) {
        list.push_back(sanitizedException((*exceptions)[index]));
      }
      result["$exception_list"] = std::move(list);
    }
  }
  // Both flags are set for every event, whatever the input held.
  result["$geoip_disable"] = true;
  result["$process_person_profile"] = false;
  return result;
}

}  // namespace stowmere

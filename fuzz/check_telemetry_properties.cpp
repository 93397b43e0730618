/*
 * Feeds JSON properties to sanitizedTelemetryProperties for two events, an exception and an
 * ordinary one. checkEvent requires location lookup and person profiles to be off and walks every
 * leaf through checkLeaves. It allows an exception list only on the exception event, with at most
 * eight entries of at most 128 frames each, each message replaced by kErrorValue. Sanitizing the
 * result again must change nothing.
 */
#include <cmath>
#include <nlohmann/json.hpp>

#include "checks.h"
#include "guarded.h"
#include "telemetry/telemetry_sanitizer.h"

namespace stowmere::fuzz {
namespace {

using nlohmann::json;

// The one text the sanitizer writes itself in place of an error's message.
constexpr std::string_view kErrorValue = "Stowmere error";

// Every text that leaves is a safe string; every number is finite.
Finding checkLeaves(const json& value, const std::string& where) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    // kErrorValue is let through only under a key named value, where the sanitizer writes it;
    // elsewhere it must pass isSafeTelemetryString like any other text.
    if (!isSafeTelemetryString(text) && !(where.ends_with("/value") && text == kErrorValue)) {
      return "an unsafe text leaves at " + where + ": " + text;
    }
  } else if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    return "a number that is not finite leaves at " + where;
  } else if (value.is_structured()) {
    for (const auto& [key, child] : value.items()) {
      // Array indices reach the path as keys too, but only object keys are judged.
      if (value.is_object() && !isSafeTelemetryString(key)) return "an unsafe key leaves: " + key;
      if (auto finding = checkLeaves(child, where + "/" + key)) return finding;
    }
  }
  return std::nullopt;
}

Finding checkEvent(std::string_view event, const json& properties) {
  const auto sanitized = sanitizedTelemetryProperties(event, properties);
  // The defaults make a missing key fail: an absent $geoip_disable reads false and an absent
  // $process_person_profile reads true.
  if (sanitized.value("$geoip_disable", false) != true ||
      sanitized.value("$process_person_profile", true) != false) {
    return std::string("location lookup or person profile left on");
  }
  if (auto finding = checkLeaves(sanitized, "")) return finding;
  if (const auto list = sanitized.find("$exception_list"); list != sanitized.end()) {
    if (event != "$exception") return std::string("an exception list outside an exception");
    if (list->size() > 8) return std::string("more than 8 exceptions leave");
    for (const auto& entry : *list) {
      if (entry.at("value") != kErrorValue) return "an error's message leaves: " + entry.dump();
      const auto trace = entry.find("stacktrace");
      if (trace != entry.end() && trace->at("frames").size() > 128) {
        return std::string("more than 128 frames leave");
      }
    }
  }
  if (sanitizedTelemetryProperties(event, sanitized) != sanitized) {
    return "sanitizing twice changes the result: " + sanitized.dump();
  }
  return std::nullopt;
}

}  // namespace

Finding checkTelemetryProperties(std::string_view input) {
  return guarded([&]() -> Finding {
    auto properties = json::parse(input, nullptr, false);
    if (properties.is_discarded() || !properties.is_object()) {
      // Text that is no JSON object still tries every kind of key it could be given as.
      const std::string text(input);
      // Malformed or non-object input becomes an object holding the raw text under each checked
      // key, as a key itself and as an exception type.
      properties = json{{"reason", text},
                        {"window_count", text},
                        {"enabled", text},
                        {text, text},
                        {"$exception_list", json::array({{{"type", text}}})}};
    }
    for (const std::string_view event : {"$exception", "layout_apply_completed"}) {
      if (auto finding = checkEvent(event, properties)) return finding;
    }
    return std::nullopt;
  });
}

}  // namespace stowmere::fuzz

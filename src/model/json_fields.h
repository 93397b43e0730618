#pragma once

// Typed access to the members of a JSON object, with the reading rules every file format of the
// system shares: a missing required key or a value of the wrong type is a DecodingError naming the
// key; an optional key may be absent (or null); unknown keys are ignored; numbers are finite.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace stowmere::jsonio {

const nlohmann::json& requireMember(const nlohmann::json& object, std::string_view key);
const nlohmann::json* findMember(const nlohmann::json& object, std::string_view key);

std::string asString(const nlohmann::json& value, std::string_view key);
std::int64_t asInt64(const nlohmann::json& value, std::string_view key);
double asDouble(const nlohmann::json& value, std::string_view key);
bool asBool(const nlohmann::json& value, std::string_view key);
const nlohmann::json& asArray(const nlohmann::json& value, std::string_view key);
const nlohmann::json& asObject(const nlohmann::json& value, std::string_view key);

inline std::string requireString(const nlohmann::json& o, std::string_view key) {
  return asString(requireMember(o, key), key);
}
inline std::int64_t requireInt64(const nlohmann::json& o, std::string_view key) {
  return asInt64(requireMember(o, key), key);
}
inline double requireDouble(const nlohmann::json& o, std::string_view key) {
  return asDouble(requireMember(o, key), key);
}
inline bool requireBool(const nlohmann::json& o, std::string_view key) {
  return asBool(requireMember(o, key), key);
}

// Absent or null reads as nothing; any other type is an error.
std::optional<std::string> optionalString(const nlohmann::json& o, std::string_view key);
std::optional<std::int64_t> optionalInt64(const nlohmann::json& o, std::string_view key);
std::optional<double> optionalDouble(const nlohmann::json& o, std::string_view key);
std::optional<bool> optionalBool(const nlohmann::json& o, std::string_view key);

// A finite number for writing; non-finite values can't be represented in JSON.
double finite(double value, std::string_view key);

// Frames of every kind (absolute or relative to a display) are written as {"x", "y", "w", "h"}.
template <typename Frame>
nlohmann::json frameToJson(const Frame& frame) {
  nlohmann::json object = nlohmann::json::object();
  object["x"] = finite(frame.x, "x");
  object["y"] = finite(frame.y, "y");
  object["w"] = finite(frame.w, "w");
  object["h"] = finite(frame.h, "h");
  return object;
}
template <typename Frame>
Frame frameFromJson(const nlohmann::json& object, std::string_view key) {
  asObject(object, key);
  return {requireDouble(object, "x"), requireDouble(object, "y"), requireDouble(object, "w"),
          requireDouble(object, "h")};
}

// Pretty printed (two-space indent), keys sorted, "/" unescaped, UTF-8 kept as is.
std::string dumpPretty(const nlohmann::json& value);

// Parses a document; malformed JSON, and any other text the parser refuses, is a DecodingError.
nlohmann::json parse(std::string_view text);

}  // namespace stowmere::jsonio

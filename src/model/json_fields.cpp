/*
 * Implements the typed JSON accessors declared in the header, turning every type mismatch or
 * missing key into a DecodingError that names the key. Member lookup runs through findMember; each
 * as* check either returns the converted value or throws. The optional readers treat null the same
 * as absent. finite guards the writing side with an EncodingError, and parse wraps the library's
 * own exceptions so that callers only ever catch Failure types.
 */
#include "model/json_fields.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "model/errors.h"

namespace stowmere::jsonio {
namespace {

// Being noreturn lets callers such as asInt64 end on this call without a return statement.
[[noreturn]] void wrongType(std::string_view key, std::string_view expected,
                            const nlohmann::json& value) {
  throw DecodingError(fmt::format("“{}” should be {}, found {}", key, expected, value.type_name()));
}

}  // namespace

const nlohmann::json* findMember(const nlohmann::json& object, std::string_view key) {
  // A non-object throws instead of returning null, so a lookup on an array or scalar reports that
  // the document should be an object.
  if (!object.is_object()) wrongType("(document)", "an object", object);
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const nlohmann::json& requireMember(const nlohmann::json& object, std::string_view key) {
  if (const auto* member = findMember(object, key)) return *member;
  throw DecodingError(fmt::format("the key “{}” is missing", key));
}

std::string asString(const nlohmann::json& value, std::string_view key) {
  if (!value.is_string()) wrongType(key, "a string", value);
  return value.get<std::string>();
}

std::int64_t asInt64(const nlohmann::json& value, std::string_view key) {
  if (value.is_number_integer()) {
    // Non-negative integers can be held as unsigned; anything above INT64_MAX would wrap in
    // get<std::int64_t>, so it is refused.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      wrongType(key, "a 64-bit integer", value);
    }
    return value.get<std::int64_t>();
  }
  // 2.0 names the integer 2 as well; 2.5 and out-of-range values name none.
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // The bounds are ±2^63: -2^63 fits in int64, so it is inclusive, while 2^63 does not, so that
    // bound is exclusive. NaN fails the trunc comparison.
    if (std::trunc(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18) {
      return static_cast<std::int64_t>(d);
    }
  }
  // Strings, booleans and non-integral or out-of-range floats all end here.
  wrongType(key, "a 64-bit integer", value);
}

double asDouble(const nlohmann::json& value, std::string_view key) {
  // is_number also accepts integers, which get<double> converts, so "3" in JSON reads as 3.0.
  if (!value.is_number()) wrongType(key, "a number", value);
  return value.get<double>();
}

bool asBool(const nlohmann::json& value, std::string_view key) {
  if (!value.is_boolean()) wrongType(key, "true or false", value);
  return value.get<bool>();
}

const nlohmann::json& asArray(const nlohmann::json& value, std::string_view key) {
  if (!value.is_array()) wrongType(key, "an array", value);
  return value;
}

const nlohmann::json& asObject(const nlohmann::json& value, std::string_view key) {
  if (!value.is_object()) wrongType(key, "an object", value);
  return value;
}

template <typename T, typename Read>
std::optional<T> optionalOf(const nlohmann::json& o, std::string_view key, Read read) {
  const auto* member = findMember(o, key);
  // An explicit null reads like an absent key; a present value of another type still throws inside
  // read.
  if (member == nullptr || member->is_null()) return std::nullopt;
  return read(*member, key);
}

std::optional<std::string> optionalString(const nlohmann::json& o, std::string_view key) {
  return optionalOf<std::string>(o, key, asString);
}
std::optional<std::int64_t> optionalInt64(const nlohmann::json& o, std::string_view key) {
  return optionalOf<std::int64_t>(o, key, asInt64);
}
std::optional<double> optionalDouble(const nlohmann::json& o, std::string_view key) {
  return optionalOf<double>(o, key, asDouble);
}
std::optional<bool> optionalBool(const nlohmann::json& o, std::string_view key) {
  return optionalOf<bool>(o, key, asBool);
}

double finite(double value, std::string_view key) {
  // NaN and both infinities are refused because JSON has no text for them.
  if (!std::isfinite(value)) {
    throw EncodingError(fmt::format("“{}” is not a finite number ({})", key, value));
  }
  return value;
}

std::string dumpPretty(const nlohmann::json& value) {
  // nlohmann keeps object members in a std::map (sorted by key) and never escapes "/".
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
}

nlohmann::json parse(std::string_view text) {
  try {
    // Only the library's exceptions are converted; the message text becomes the DecodingError's
    // detail.
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    // Not only syntax: a number too large for a double ("1e400") is an out_of_range error.
    throw DecodingError(error.what());
  }
}

}  // namespace stowmere::jsonio

/*
 * Turns one property-list scalar into what each reader takes: preferenceValue keeps the four
 * usable kinds and gives nothing for the rest, as for an absent key, while foreignPreferenceValue
 * widens an integer to a double and reports an unusable kind instead of dropping it.
 */
#include "platform/property_list_values.h"

namespace stowmere {

std::optional<PreferenceValue> preferenceValue(const PropertyListScalar& scalar) {
  switch (scalar.kind) {
    case PropertyListScalar::Kind::boolean: return PreferenceValue(scalar.boolean);
    case PropertyListScalar::Kind::integer: return PreferenceValue(scalar.integer);
    case PropertyListScalar::Kind::real: return PreferenceValue(scalar.real);
    case PropertyListScalar::Kind::text: return PreferenceValue(scalar.text);
    case PropertyListScalar::Kind::absent:
    case PropertyListScalar::Kind::other: return std::nullopt;
  }
  // Reached only when kind holds a value outside the enumerators, which counts as no value.
  return std::nullopt;
}

ForeignPreferenceValue foreignPreferenceValue(const PropertyListScalar& scalar) {
  switch (scalar.kind) {
    case PropertyListScalar::Kind::absent: return std::monostate{};
    case PropertyListScalar::Kind::boolean: return scalar.boolean;
    case PropertyListScalar::Kind::integer: return static_cast<double>(scalar.integer);
    case PropertyListScalar::Kind::real: return scalar.real;
    case PropertyListScalar::Kind::text: return scalar.text;
    case PropertyListScalar::Kind::other: return UnsupportedPreferenceType{};
  }
  return UnsupportedPreferenceType{};
}

}  // namespace stowmere

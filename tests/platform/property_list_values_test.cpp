// What Stowmere's preferences and another application's preferences make of each kind of value
// the system stores.

#include "platform/property_list_values.h"

#include <gtest/gtest.h>

namespace stowmere {
namespace {

using Kind = PropertyListScalar::Kind;

TEST(PropertyListValuesTest, EachKindAsOwnAndAsForeignPreference) {
  struct Case {
    const char* what;
    PropertyListScalar scalar;
    std::optional<PreferenceValue> own;
    ForeignPreferenceValue foreign;
  };
  // 2^40 = 1099511627776 is beyond 32 bits yet fits a double's 53-bit mantissa, so the foreign
  // value compares exactly.
  constexpr std::int64_t large = std::int64_t{1} << 40;
  // Own values keep integers as `std::int64_t`, while foreign ones turn them into doubles (3
  // becomes 3.0); absent gives `std::nullopt` and `std::monostate`, and an `other` kind gives
  // `std::nullopt` and `UnsupportedPreferenceType`.
  const Case cases[] = {
      {"absent", {.kind = Kind::absent}, std::nullopt, std::monostate{}},
      {"true", {.kind = Kind::boolean, .boolean = true}, PreferenceValue(true), true},
      {"false", {.kind = Kind::boolean, .boolean = false}, PreferenceValue(false), false},
      {"integer", {.kind = Kind::integer, .integer = 3}, PreferenceValue(std::int64_t{3}), 3.0},
      {"large integer",
       {.kind = Kind::integer, .integer = large},
       PreferenceValue(large),
       static_cast<double>(large)},
      {"real", {.kind = Kind::real, .real = 0.5}, PreferenceValue(0.5), 0.5},
      {"text",
       {.kind = Kind::text, .text = "no"},
       PreferenceValue(std::string("no")),
       std::string("no")},
      {"date", {.kind = Kind::other}, std::nullopt, UnsupportedPreferenceType{}},
  };
  for (const auto& c : cases) {
    // `what` is streamed into the failure message to name the failing case.
    EXPECT_EQ(preferenceValue(c.scalar), c.own) << c.what;
    EXPECT_EQ(foreignPreferenceValue(c.scalar), c.foreign) << c.what;
  }
}

}  // namespace
}  // namespace stowmere

// What Stowmere's preferences and another application's preferences make of each kind of value
// the system stores.

#include "platform/property_list_values.h"

#include <gtest/gtest.h>

namespace stowmere {
namespace {

using Kind = PropertyListScalar::Kind;

PropertyListScalar scalar(Kind kind) {
  PropertyListScalar value;
  value.kind = kind;
  return value;
}
PropertyListScalar boolean(bool flag) {
  auto value = scalar(Kind::boolean);
  value.boolean = flag;
  return value;
}
PropertyListScalar integer(std::int64_t number) {
  auto value = scalar(Kind::integer);
  value.integer = number;
  return value;
}
PropertyListScalar real(double number) {
  auto value = scalar(Kind::real);
  value.real = number;
  return value;
}
PropertyListScalar text(std::string words) {
  auto value = scalar(Kind::text);
  value.text = std::move(words);
  return value;
}

TEST(PropertyListValuesTest, EachKindAsOwnAndAsForeignPreference) {
  struct Case {
    const char* what;
    PropertyListScalar scalar;
    std::optional<PreferenceValue> own;
    ForeignPreferenceValue foreign;
  };
  constexpr std::int64_t large = std::int64_t{1} << 40;
  const Case cases[] = {
      {"absent", scalar(Kind::absent), std::nullopt, std::monostate{}},
      {"true", boolean(true), PreferenceValue(true), true},
      {"false", boolean(false), PreferenceValue(false), false},
      {"integer", integer(3), PreferenceValue(std::int64_t{3}), 3.0},
      {"large integer", integer(large), PreferenceValue(large), static_cast<double>(large)},
      {"real", real(0.5), PreferenceValue(0.5), 0.5},
      {"text", text("no"), PreferenceValue(std::string("no")), std::string("no")},
      {"date", scalar(Kind::other), std::nullopt, UnsupportedPreferenceType{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preferenceValue(c.scalar), c.own) << c.what;
    EXPECT_EQ(foreignPreferenceValue(c.scalar), c.foreign) << c.what;
  }
}

}  // namespace
}  // namespace stowmere

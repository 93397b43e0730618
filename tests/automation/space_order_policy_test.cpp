/*
 * Checks how the Dock's mru-spaces preference becomes a space-order safety status. A table runs
 * raw preference values, from absent to unsupported types, through parseSpaceOrderSetting. A
 * preferences double whose value can change between calls shows that the checker asks for the
 * com.apple.dock domain and mru-spaces key. It also shows that the checker reads the preference
 * again on every status query.
 */
#include "automation/space_order_policy.h"

#include <gtest/gtest.h>

namespace stowmere {
namespace {

using Status = SpaceOrderSafetyStatus;

TEST(SpaceOrderSettingTest, ReadsTheDocksValueLikeTheDockDoes) {
  // In this table, only explicit false, zero, and the strings no, false and 0 (any case, padded
  // with whitespace) give stable. The string off, an empty string, absence and an unsupported type
  // all leave rearrangement on.
  const struct {
    const char* name;
    ForeignPreferenceValue value;
    Status status;
  } cases[] = {
      {"absent", std::monostate{}, Status::automaticRearrangementEnabled},
      {"true", true, Status::automaticRearrangementEnabled},
      {"false", false, Status::stable},
      {"zero", 0.0, Status::stable},
      {"one", 1.0, Status::automaticRearrangementEnabled},
      {"padded no", std::string(" No \n"), Status::stable},
      {"FALSE", std::string("FALSE"), Status::stable},
      {"string zero", std::string("\t0"), Status::stable},
      {"off", std::string("off"), Status::automaticRearrangementEnabled},
      {"empty string", std::string(), Status::automaticRearrangementEnabled},
      {"unsupported", UnsupportedPreferenceType{}, Status::automaticRearrangementEnabled},
  };
  // The case name is streamed into the failure message, so a mismatch names its row.
  for (const auto& c : cases) EXPECT_EQ(parseSpaceOrderSetting(c.value), c.status) << c.name;
}

// Returns whatever current holds at the moment of the call, and records the domain and key it was
// asked for as one space-separated string.
class ChangingPreferences final : public ApplicationPreferenceReading {
 public:
  ForeignPreferenceValue current;
  std::string asked;
  ForeignPreferenceValue value(std::string_view domain, std::string_view key) override {
    asked = std::string(domain) + " " + std::string(key);
    return current;
  }
};

TEST(SystemSpaceOrderPolicyCheckerTest, ReadsTheDocksSettingAgainEachTime) {
  ChangingPreferences preferences;
  SystemSpaceOrderPolicyChecker checker(preferences);
  preferences.current = false;
  EXPECT_EQ(checker.currentStatus(), Status::stable);
  EXPECT_EQ(preferences.asked, "com.apple.dock mru-spaces");
  // The value changes after the first query, so a checker that kept its first reading would fail
  // the next expectation.
  preferences.current = true;
  EXPECT_EQ(checker.currentStatus(), Status::automaticRearrangementEnabled);
}

}  // namespace
}  // namespace stowmere

/*
 * Maps the stored space-order preference, whatever type it arrives as, to a
 * SpaceOrderSafetyStatus. SystemSpaceOrderPolicyChecker reads the Dock preference again on every
 * currentStatus call and passes it through parseSpaceOrderSetting.
 */
#include "automation/space_order_policy.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace stowmere {
namespace {

std::string trimmedLowerCase(const std::string& text) {
  constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kWhiteSpace);
  // A string of only white space becomes empty, and parseSpaceOrderSetting counts an empty string
  // as rearranging.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(kWhiteSpace);
  std::string result = text.substr(first, last - first + 1);
  // Each byte goes through unsigned char because tolower on a negative char is undefined.
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

SpaceOrderSafetyStatus rearrangingWhen(bool enabled) {
  return enabled ? SpaceOrderSafetyStatus::automaticRearrangementEnabled
                 : SpaceOrderSafetyStatus::stable;
}

}  // namespace

SpaceOrderSafetyStatus parseSpaceOrderSetting(const ForeignPreferenceValue& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return rearrangingWhen(*flag);
  if (const auto* number = std::get_if<double>(&value)) return rearrangingWhen(*number != 0);
  if (const auto* text = std::get_if<std::string>(&value)) {
    const auto word = trimmedLowerCase(*text);
    // For example, "  FALSE\n" trims and lowers to "false", giving stable, while "off" gives
    // rearranging.
    return rearrangingWhen(word != "0" && word != "false" && word != "no");
  }
  // Absent means the system's default, which rearranges; an unknown type is treated the same,
  // as the safe assumption.
  return SpaceOrderSafetyStatus::automaticRearrangementEnabled;
}

SpaceOrderSafetyStatus SystemSpaceOrderPolicyChecker::currentStatus() {
  return parseSpaceOrderSetting(preferences_.value(kDomain, kKey));
}

}  // namespace stowmere

#pragma once

// The application bundle's information dictionary (Info.plist on macOS): settings fixed when the
// build is made, such as whether and from where it may update itself. Linux builds have none, so
// everything read from it keeps its "not configured" meaning there.

#include <functional>
#include <map>
#include <string>
#include <variant>

namespace stowmere {

// A value none of the other kinds describe (data, a date, a list, a dictionary …).
struct OtherBundleValue {
  friend bool operator==(OtherBundleValue, OtherBundleValue) = default;
};

// A boolean, a number, a text or something else: readers check the kind before they use a value,
// so that a number 1 is not taken for a boolean true.
using BundleValue = std::variant<bool, double, std::string, OtherBundleValue>;
using BundleInformation = std::map<std::string, BundleValue, std::less<>>;

}  // namespace stowmere

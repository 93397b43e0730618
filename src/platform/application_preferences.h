#pragma once

// Reads a preference of another application (CFPreferences on macOS), for settings of the system
// that change how Stowmere must behave.

#include <string>
#include <string_view>
#include <variant>

namespace stowmere {

// A value of a type none of the others describe (a date, a list …).
struct UnsupportedPreferenceType {
  friend bool operator==(UnsupportedPreferenceType, UnsupportedPreferenceType) = default;
};

// Absent (monostate), a boolean, a number, a string or something else.
using ForeignPreferenceValue =
    std::variant<std::monostate, bool, double, std::string, UnsupportedPreferenceType>;

class ApplicationPreferenceReading {
 public:
  virtual ~ApplicationPreferenceReading() = default;
  // The current user's value of `key` in the application domain `domain`, read fresh.
  virtual ForeignPreferenceValue value(std::string_view domain, std::string_view key) = 0;
};

}  // namespace stowmere

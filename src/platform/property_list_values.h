#pragma once

// One value of a property list (a preference, an information-dictionary entry) as the system's
// adapters find it, and what each reader makes of it. The adapters only say which kind of value
// they found; which kinds a reader accepts, and as what, is decided here.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/application_preferences.h"
#include "platform/preferences_storing.h"

namespace stowmere {

struct PropertyListScalar {
  // `other`: a date, data, a list, a dictionary …; `absent`: no value at all.
  enum class Kind { absent, boolean, integer, real, text, other };
  Kind kind = Kind::absent;
  bool boolean = false;
  std::int64_t integer = 0;
  double real = 0;
  std::string text = {};
  friend bool operator==(const PropertyListScalar&, const PropertyListScalar&) = default;
};

// A value of Stowmere's own preferences: booleans, integers, real numbers and texts as they are;
// anything else is no value any preference could use, as if the key were absent.
std::optional<PreferenceValue> preferenceValue(const PropertyListScalar& scalar);

// A value of another application's preferences: every number as a real number, so that 0 and 1
// stored either way read alike; another kind is reported as unsupported.
ForeignPreferenceValue foreignPreferenceValue(const PropertyListScalar& scalar);

}  // namespace stowmere

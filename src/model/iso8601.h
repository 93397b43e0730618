#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/profile.h"

namespace stowmere {

// "2025-03-01T09:30:00Z": UTC, whole seconds (any sub-second part is dropped, rounding down).
// A moment outside the years 0000–9999 has no such text: EncodingError.
std::string formatInternetDateTime(Timestamp time);

// An RFC 3339 internet date-time: "YYYY-MM-DDTHH:MM:SS", an optional fraction, then "Z" or a
// "+HH:MM" / "-HH:MM" offset. Nothing when the text is not exactly that, names no real moment, or
// names one outside the years 0000–9999 in UTC (which could not be written back). A fraction is
// kept to the microsecond.
std::optional<Timestamp> parseInternetDateTime(std::string_view text);

}  // namespace stowmere

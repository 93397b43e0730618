#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/profile.h"

namespace stowmere {

// "2025-03-01T09:30:00Z": UTC, whole seconds (any sub-second part is dropped, rounding down).
std::string formatInternetDateTime(Timestamp time);

// An RFC 3339 internet date-time: "YYYY-MM-DDTHH:MM:SS", an optional fraction, then "Z" or a
// "+HH:MM" / "-HH:MM" offset. Nothing when the text is not exactly that or names no real moment.
std::optional<Timestamp> parseInternetDateTime(std::string_view text);

}  // namespace stowmere

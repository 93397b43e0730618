#pragma once

// The small visual vocabulary the panel's rules choose from; the views map each to their own
// colours and symbols.

#include <string>

#include "model/notice.h"

namespace stowmere::ui {

// Named colours; `secondary` is the platform's secondary foreground.
enum class Tint { accent, green, orange, red, blue, secondary };

// A symbol in its colour.
struct TintedSymbol {
  std::string symbol;
  Tint tint = Tint::secondary;
  friend bool operator==(const TintedSymbol&, const TintedSymbol&) = default;
};

// The icon and card colour of a notice: success "checkmark.circle.fill" green, warning
// "exclamationmark.triangle.fill" orange, failure "xmark.circle.fill" red, info
// "info.circle.fill" blue.
TintedSymbol noticeSymbol(UserNotice::Kind kind);

}  // namespace stowmere::ui

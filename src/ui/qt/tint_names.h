#pragma once

// The logic's tints by the colour names Theme.qml knows, for every bridge that hands a tint to
// the views.

#include <QString>

#include "ui/panel_style.h"

namespace stowmere::qt {

inline QString tintName(ui::Tint tint) {
  switch (tint) {
    case ui::Tint::accent: return "accent";
    case ui::Tint::green: return "green";
    case ui::Tint::orange: return "orange";
    case ui::Tint::red: return "red";
    case ui::Tint::blue: return "blue";
    case ui::Tint::secondary: return "secondary";
  }
  return "secondary";
}

}  // namespace stowmere::qt

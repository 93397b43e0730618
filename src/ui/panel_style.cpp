/*
 * Maps a notice's kind to its symbol and tint.
 */
#include "ui/panel_style.h"

namespace stowmere::ui {

TintedSymbol noticeSymbol(UserNotice::Kind kind) {
  switch (kind) {
    case UserNotice::Kind::success: return {"checkmark.circle.fill", Tint::green};
    case UserNotice::Kind::warning: return {"exclamationmark.triangle.fill", Tint::orange};
    case UserNotice::Kind::failure: return {"xmark.circle.fill", Tint::red};
    // Info, and any value outside the listed kinds, get the blue info symbol below.
    case UserNotice::Kind::info: break;
  }
  return {"info.circle.fill", Tint::blue};
}

}  // namespace stowmere::ui

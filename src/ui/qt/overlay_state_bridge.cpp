/*
 * Keeps the last transition state and accessibility flags for the overlay views. Each setter emits
 * its signal only when given a different value, and Cancel goes to the function passed in.
 */
#include "ui/qt/overlay_state_bridge.h"

namespace stowmere::qt {

OverlayStateBridge::OverlayStateBridge(std::function<void()> cancel, QObject* parent)
    : QObject(parent), cancel_(std::move(cancel)) {}

void OverlayStateBridge::setState(const ui::RestoreTransitionState& state) {
  if (state == state_) return;
  state_ = state;
  Q_EMIT changed();
}

void OverlayStateBridge::setAccessibility(bool reduceMotion, bool reduceTransparency) {
  if (reduceMotion == reduceMotion_ && reduceTransparency == reduceTransparency_) return;
  reduceMotion_ = reduceMotion;
  reduceTransparency_ = reduceTransparency;
  Q_EMIT accessibilityChanged();
}

void OverlayStateBridge::cancel() {
  // An empty function makes Cancel do nothing.
  if (cancel_) cancel_();
}

}  // namespace stowmere::qt

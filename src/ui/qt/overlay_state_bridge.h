#pragma once

// What RestoreOverlay.qml shows, as its required property `overlay`: the transition's state as
// properties, and Cancel back to the controller. One bridge serves every overlay window of a
// transition, so all cards change together.

#include <functional>

#include <QObject>
#include <QString>

#include "ui/panel/restore_transition_controller.h"

namespace stowmere::qt {

class OverlayStateBridge final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isComplete READ isComplete NOTIFY changed)
  Q_PROPERTY(bool showsStatus READ showsStatus NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(QString progressAccessibilityLabel READ progressAccessibilityLabel NOTIFY changed)
  Q_PROPERTY(QString actionTitle READ actionTitle NOTIFY changed)
  Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY accessibilityChanged)
  Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY accessibilityChanged)

 public:
  explicit OverlayStateBridge(std::function<void()> cancel, QObject* parent = nullptr);

  void setState(const ui::RestoreTransitionState& state);
  void setAccessibility(bool reduceMotion, bool reduceTransparency);

  bool isComplete() const { return state_.isComplete; }
  bool showsStatus() const { return state_.showsStatus; }
  // The card's headline: the title, or "Layout ready" once the apply succeeded.
  QString title() const { return QString::fromStdString(state_.headline()); }
  QString status() const { return QString::fromStdString(state_.status); }
  QString progressAccessibilityLabel() const {
    return QString::fromStdString(state_.progressAccessibilityLabel);
  }
  QString actionTitle() const { return QString::fromStdString(state_.actionTitle); }
  bool reduceMotion() const { return reduceMotion_; }
  bool reduceTransparency() const { return reduceTransparency_; }

  // The card's Cancel button.
  Q_INVOKABLE void cancel();

 Q_SIGNALS:
  void changed();
  void accessibilityChanged();

 private:
  std::function<void()> cancel_;
  ui::RestoreTransitionState state_;
  bool reduceMotion_ = false;
  bool reduceTransparency_ = false;
};

}  // namespace stowmere::qt

#pragma once

// The restore overlay's windows: one frameless, always-on-top window per screen that covers the
// screen, absorbs clicks and shows RestoreOverlay.qml over a transparent background. The
// transition controller decides when they come and go; this side makes them, fades them, lets
// clicks through, and tells the controller about Escape and about screens that come, go or change.

#include <map>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QQuickView>
#include <QUrl>

#include "ui/panel/restore_transition_controller.h"
#include "ui/qt/overlay_state_bridge.h"

class QQmlEngine;
class QScreen;

namespace stowmere::qt {

// The overlay windows' title, by which scripts and window managers find them.
inline constexpr const char* kOverlayWindowTitle = "Stowmere Overlay";

class OverlayWindows final : public QObject, public ui::RestoreOverlayPresenting {
  Q_OBJECT

 public:
  // `source` is the overlay view (RestoreOverlay.qml); `engine` gets the context property
  // `overlay`.
  OverlayWindows(QQmlEngine& engine, QUrl source);
  ~OverlayWindows() override;

  // The controller the windows report to; set once, before the first transition.
  void setController(ui::RestoreTransitionController& controller);

  std::vector<ui::OverlayScreen> screens() override;
  bool reduceMotion() override;
  void openPanel(ui::OverlayPanelID panel, const ui::OverlayScreen& screen) override;
  void movePanel(ui::OverlayPanelID panel, const WindowFrame& frame) override;
  void fadePanel(ui::OverlayPanelID panel, double opacity, Duration duration) override;
  void passClicksThrough(ui::OverlayPanelID panel) override;
  void closePanel(ui::OverlayPanelID panel) override;
  void showState(const ui::RestoreTransitionState& state) override;

  // The overlay windows now, for tests.
  std::vector<QQuickView*> windows() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::uint32_t displayID(QScreen* screen);
  QScreen* screenWithID(std::uint32_t id) const;
  void screensChanged();

  QQmlEngine& engine_;
  QUrl source_;
  OverlayStateBridge bridge_;
  ui::RestoreTransitionController* controller_ = nullptr;
  std::map<ui::OverlayPanelID, std::unique_ptr<QQuickView>> windows_;
  std::map<QScreen*, std::uint32_t> screenIDs_;
  std::uint32_t nextScreenID_ = 1;
};

}  // namespace stowmere::qt

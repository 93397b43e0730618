#pragma once

// The restore overlay's windows: one frameless, always-on-top window per screen that covers the
// screen, absorbs clicks and shows RestoreOverlay.qml over a transparent background. The
// transition controller decides when they come and go; this side makes them, fades them, lets
// clicks through, and tells the controller about Escape and about screens that come, go or change.

#include <functional>
#include <map>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QQuickView>
#include <QUrl>

#include "platform/display_options.h"
#include "ui/panel/restore_transition_controller.h"
#include "ui/qt/overlay_state_bridge.h"

class QQmlEngine;
class QScreen;
class QWindow;

namespace stowmere::qt {

// The overlay windows' title, by which scripts and window managers find them.
inline constexpr const char* kOverlayWindowTitle = "Stowmere Overlay";

// What a desktop offers an overlay beyond Qt's windows: staying on every virtual desktop while the
// apply switches between them, and Escape wherever the keyboard focus is (an overlay window has
// it only until the user or the window manager gives it to another).
class OverlayDesktopIntegrating {
 public:
  virtual ~OverlayDesktopIntegrating() = default;
  // A window just shown.
  virtual void showOnEveryDesktop(QWindow& window) = 0;
  // From the first overlay window until `stopListeningForEscape`: `pressed` is called on the main
  // thread for each Escape that no overlay window received itself.
  virtual void listenForEscape(std::function<void()> pressed) = 0;
  virtual void stopListeningForEscape() = 0;
};

class OverlayWindows final : public QObject, public ui::RestoreOverlayPresenting {
  Q_OBJECT

 public:
  // `source` is the overlay view (RestoreOverlay.qml), made on `engine` with the transition as
  // its required property `overlay`. `desktop`, where there is one, keeps the windows on every desktop and Escape
  // reaching them; `displayOptions`, where there are some, say whether to fade and whether the
  // backdrop is see-through.
  OverlayWindows(QQmlEngine& engine, QUrl source, OverlayDesktopIntegrating* desktop = nullptr,
                 DisplayOptionsReading* displayOptions = nullptr);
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

  void escapePressed();

  QQmlEngine& engine_;
  QUrl source_;
  OverlayDesktopIntegrating* desktop_;
  DisplayOptionsReading* displayOptions_;
  OverlayStateBridge bridge_;
  ui::RestoreTransitionController* controller_ = nullptr;
  std::map<ui::OverlayPanelID, std::unique_ptr<QQuickView>> windows_;
  std::map<QScreen*, std::uint32_t> screenIDs_;
  std::uint32_t nextScreenID_ = 1;
};

}  // namespace stowmere::qt

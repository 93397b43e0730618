/*
 * Implements the overlay presenter with one QQuickView per panel, held in a map keyed by panel ID,
 * and all views share one state bridge. Screens get numeric IDs from 1 the first time they are
 * seen. Screen arrivals, removals and geometry changes go to the controller. Escape comes either
 * from the windows' event filter or from the desktop integration, which listens only while at
 * least one window exists. Until setController runs, controller events are dropped.
 */
#include "ui/qt/overlay_windows.h"

#include <chrono>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QScreen>

#include "platform/logging.h"

namespace stowmere::qt {
namespace {

// Casts the controller's double coordinates toward zero, so an x of 10.7 becomes 10.
QRect rectOf(const WindowFrame& frame) {
  return {static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.w),
          static_cast<int>(frame.h)};
}

WindowFrame frameOf(const QRect& rect) {
  return {static_cast<double>(rect.x()), static_cast<double>(rect.y()),
          static_cast<double>(rect.width()), static_cast<double>(rect.height())};
}

}  // namespace

OverlayWindows::OverlayWindows(QQmlEngine& engine, QUrl source, OverlayDesktopIntegrating* desktop,
                               DisplayOptionsReading* displayOptions)
    : engine_(engine),
      source_(std::move(source)),
      desktop_(desktop),
      displayOptions_(displayOptions),
      bridge_([this] {
        // A Cancel from QML is ignored until setController has run.
        if (controller_ != nullptr) controller_->cancel();
      }) {
  auto* application = qGuiApp;
  // A screen added later needs its own geometry connection, because the loop below covers only the
  // screens present at construction.
  connect(application, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { screensChanged(); });
    screensChanged();
  });
  connect(application, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
    // Dropping the removed screen's entry keeps screenWithID from returning a screen Qt no longer
    // has; if the screen is added again it gets a fresh ID.
    screenIDs_.erase(screen);
    screensChanged();
  });
  for (auto* screen : QGuiApplication::screens()) {
    connect(screen, &QScreen::geometryChanged, this, [this] { screensChanged(); });
  }
}

OverlayWindows::~OverlayWindows() {
  if (desktop_ != nullptr && !windows_.empty()) desktop_->stopListeningForEscape();
}

void OverlayWindows::setController(ui::RestoreTransitionController& controller) {
  controller_ = &controller;
}

std::uint32_t OverlayWindows::displayID(QScreen* screen) {
  // try_emplace stores nextScreenID_ only for an unseen screen. For example, screens seen in the
  // order A, B get 1 and 2, and asking for A again still gives 1.
  const auto [it, added] = screenIDs_.try_emplace(screen, nextScreenID_);
  if (added) ++nextScreenID_;
  return it->second;
}

QScreen* OverlayWindows::screenWithID(std::uint32_t id) const {
  for (const auto& [screen, screenID] : screenIDs_) {
    if (screenID == id) return screen;
  }
  return nullptr;
}

std::vector<ui::OverlayScreen> OverlayWindows::screens() {
  std::vector<ui::OverlayScreen> result;
  for (auto* screen : QGuiApplication::screens()) {
    result.push_back({displayID(screen), frameOf(screen->geometry())});
  }
  return result;
}

bool OverlayWindows::reduceMotion() {
  return displayOptions_ != nullptr && displayOptions_->displayOptions().reduceMotion;
}

void OverlayWindows::openPanel(ui::OverlayPanelID panel, const ui::OverlayScreen& screen) {
  // The view is created without a parent; it is owned by windows_ until closePanel hands it to
  // deleteLater.
  auto window = std::make_unique<QQuickView>(&engine_, nullptr);
  window->setTitle(kOverlayWindowTitle);
  // Above every window, no frame, no taskbar entry.
  window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  window->setColor(Qt::transparent);
  window->setResizeMode(QQuickView::SizeRootObjectToView);
  // An unknown display ID leaves the screen to Qt's default choice, but the geometry below is
  // still applied.
  if (auto* qscreen = screenWithID(screen.displayID)) window->setScreen(qscreen);
  window->setGeometry(rectOf(screen.frame));
  window->setOpacity(0);
  // The initial properties must be set before setSource, so the required property overlay exists
  // when the root object is created.
  window->setInitialProperties({{QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&bridge_)}});
  window->setSource(source_);
  for (const auto& error : window->errors()) {
    StandardErrorLogging().error("Overlay", error.toString().toStdString());
  }
  window->installEventFilter(this);
  window->show();
  // The keyboard, so that Escape reaches the overlay wherever the pointer is.
  window->requestActivate();
  if (desktop_ != nullptr) {
    desktop_->showOnEveryDesktop(*window);
    // Only the first window starts desktop-wide Escape listening; closePanel stops it when the
    // last window goes.
    if (windows_.empty()) desktop_->listenForEscape([this] { escapePressed(); });
  }
  // Opening a panel ID that is already open replaces the earlier view and destroys it.
  windows_[panel] = std::move(window);
}

void OverlayWindows::movePanel(ui::OverlayPanelID panel, const WindowFrame& frame) {
  if (const auto it = windows_.find(panel); it != windows_.end()) {
    it->second->setGeometry(rectOf(frame));
  }
}

void OverlayWindows::fadePanel(ui::OverlayPanelID panel, double opacity, Duration duration) {
  const auto it = windows_.find(panel);
  if (it == windows_.end()) return;
  auto* window = it->second.get();
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(duration);
  // A zero or sub-millisecond duration sets the opacity at once; for example, 0.4 ms casts to 0
  // ms.
  if (milliseconds.count() <= 0) {
    window->setOpacity(opacity);
    return;
  }
  // The animation is parented to the window, so it goes away with the window; it also deletes
  // itself when it stops.
  auto* animation = new QPropertyAnimation(window, "opacity", window);
  animation->setDuration(static_cast<int>(milliseconds.count()));
  animation->setStartValue(window->opacity());
  animation->setEndValue(opacity);
  // Fading in is linear; fading out eases out quadratically.
  animation->setEasingCurve(opacity > 0 ? QEasingCurve::Linear : QEasingCurve::OutQuad);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OverlayWindows::passClicksThrough(ui::OverlayPanelID panel) {
  if (const auto it = windows_.find(panel); it != windows_.end()) {
    // Once this flag is set, the window takes no input, so clicks fall through to the windows
    // below.
    it->second->setFlag(Qt::WindowTransparentForInput, true);
  }
}

void OverlayWindows::closePanel(ui::OverlayPanelID panel) {
  const auto it = windows_.find(panel);
  if (it == windows_.end()) return;
  it->second->hide();
  // Later: the window may be the one whose key event is being handled.
  it->second.release()->deleteLater();
  windows_.erase(it);
  if (desktop_ != nullptr && windows_.empty()) desktop_->stopListeningForEscape();
}

void OverlayWindows::showState(const ui::RestoreTransitionState& state) {
  bridge_.setState(state);
  const auto options =
      displayOptions_ != nullptr ? displayOptions_->displayOptions() : DisplayOptions{};
  bridge_.setAccessibility(options.reduceMotion, options.reduceTransparency);
}

std::vector<QQuickView*> OverlayWindows::windows() const {
  std::vector<QQuickView*> result;
  for (const auto& [panel, window] : windows_) result.push_back(window.get());
  return result;
}

bool OverlayWindows::eventFilter(QObject* watched, QEvent* event) {
  // Escape is consumed only when the controller accepts it; otherwise the event goes on to the
  // view.
  if (event->type() == QEvent::KeyPress && controller_ != nullptr) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape cancels the transition; the controller tells whether it took it.
    if (key->key() == Qt::Key_Escape && controller_->escapePressed()) return true;
  }
  return QObject::eventFilter(watched, event);
}

void OverlayWindows::escapePressed() {
  if (controller_ != nullptr) controller_->escapePressed();
}

void OverlayWindows::screensChanged() {
  if (controller_ != nullptr) controller_->screensChanged();
}

}  // namespace stowmere::qt

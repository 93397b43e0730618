/*
 * Wraps the settings window and the diagnostics prompt as QQuickViews that are built on the shared
 * engine each time their controller opens them and deleted when they close. Each installs itself
 * as its view's event filter to see the close. The settings window then stores its frame and tells
 * its controller. The prompt instead turns the close into the controller's answer.
 */
#include "ui/qt/setup_windows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>

namespace stowmere::qt {

namespace {

// A view of `source` with `properties` on the shared engine; its window is deleted with the
// returned object.
std::unique_ptr<QQuickView> makeView(QQmlEngine& engine, const QUrl& source,
                                     const QVariantMap& properties, const char* title) {
  auto view = std::make_unique<QQuickView>(&engine, nullptr);
  view->setTitle(QString::fromUtf8(title));
  // Set before setSource so the required setup property is in place when the root object is
  // created.
  view->setInitialProperties(properties);
  view->setSource(source);
  return view;
}

QRect centred(QSize size) {
  const auto* screen = QGuiApplication::primaryScreen();
  // With no primary screen a 1280×800 area is assumed, where a 780×580 frame lands at (250, 110).
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  QRect frame({0, 0}, size);
  frame.moveCenter(area.center());
  return frame;
}

std::vector<ui::WindowPlace> screenAreas() {
  std::vector<ui::WindowPlace> areas;
  for (const auto* screen : QGuiApplication::screens()) {
    const auto area = screen->availableGeometry();
    // Each screen's usable area, which recall tests the remembered frame against.
    areas.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  return areas;
}

void raise(QQuickView& view) {
  // A minimized window is restored before it is shown, raised and focused.
  if (view.windowState() & Qt::WindowMinimized) view.setWindowState(Qt::WindowNoState);
  view.show();
  view.raise();
  view.requestActivate();
}

}  // namespace

SettingsWindow::SettingsWindow(QQmlEngine& engine, QUrl source, ui::WindowPlaceMemory& place)
    : engine_(engine), source_(std::move(source)), place_(place) {}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::open() {
  // A new view on every opening, so nothing of the previous one carries over.
  window_ = makeView(engine_, source_, properties_, kSettingsWindowTitle);
  window_->setResizeMode(QQuickView::SizeRootObjectToView);
  window_->setMinimumSize({740, 520});
  const auto remembered = place_.recall(screenAreas());
  window_->setGeometry(
      remembered ? QRect(remembered->x, remembered->y, remembered->width, remembered->height)
                 : centred({780, 580}));
  window_->installEventFilter(this);
}

void SettingsWindow::bringToFront() {
  if (window_) raise(*window_);
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets the close go on.
  if (event->type() == QEvent::Close && watched == window_.get()) closed();
  return false;
}

void SettingsWindow::closed() {
  const auto frame = window_->geometry();
  place_.remember({frame.x(), frame.y(), frame.width(), frame.height()});
  // Dropped after the close has run its course.
  window_.release()->deleteLater();
  // The controller hears of the close only once window_ is empty, so bringToFront does nothing
  // from here on.
  if (controller_) controller_->windowClosed();
}

DiagnosticsPromptWindow::DiagnosticsPromptWindow(QQmlEngine& engine, QUrl source)
    : engine_(engine), source_(std::move(source)) {}

DiagnosticsPromptWindow::~DiagnosticsPromptWindow() = default;

void DiagnosticsPromptWindow::open() {
  window_ = makeView(engine_, source_, properties_, kDiagnosticsPromptTitle);
  // Titled and closable; neither resizable nor minimizable.
  window_->setFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                    Qt::WindowCloseButtonHint);
  const auto* root = window_->rootObject();
  // The width is fixed at 460 and the height is the root's implicit height, or 360 when the view
  // has no root object.
  const QSize size(460, root ? static_cast<int>(root->implicitHeight()) : 360);
  window_->setMinimumSize(size);
  window_->setMaximumSize(size);
  window_->setGeometry(centred(size));
  window_->installEventFilter(this);
  raise(*window_);
  // Focus goes to the root so that key presses reach the view.
  if (root) window_->rootObject()->forceActiveFocus();
}

bool DiagnosticsPromptWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || watched != window_.get()) return false;
  // The close button answers "Not now"; the controller then closes the window itself.
  event->ignore();
  if (controller_) {
    controller_->shouldClose();
  } else {
    close();
  }
  // Returning true consumes the event.
  return true;
}

void DiagnosticsPromptWindow::close() {
  if (!window_) return;
  window_->hide();
  // Hidden now and deleted once control returns to the event loop.
  window_.release()->deleteLater();
}

}  // namespace stowmere::qt

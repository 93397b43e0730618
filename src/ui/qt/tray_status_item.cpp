/*
 * Puts the application's icon in the system tray and hands its left and right clicks to the
 * menu-bar controller set through setController; clicks arriving before then are dropped. The
 * panel is a frameless, always-on-top QQuickView built on the shared QML engine. buildPanelContent
 * loads Dashboard.qml into it and reports a height, and the controller then calls showPanel,
 * closePanel, setPanelSize or popUpMenu. The panel hides itself when it loses activation and
 * records that moment in closedByFocusLoss_, so isPanelShown still reports it open while the click
 * that caused the focus loss arrives. panelOrigin places the panel beside the icon, or beside the
 * pointer when the tray gives no icon geometry.
 */
#include "ui/qt/tray_status_item.h"

#include <algorithm>
#include <cmath>

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QScreen>

#include "platform/logging.h"
#include "ui/panel_menus.h"

namespace stowmere::qt {
namespace {

// A click that follows the panel's closing by less than this is the click that closed it.
constexpr qint64 kClickAfterFocusLossMilliseconds = 300;
// Between the icon and the panel.
constexpr int kPanelGap = 4;

// The menu's symbols as freedesktop.org icon names, where the theme has them.
QIcon symbolIcon(const std::string& symbol) {
  if (symbol == "gearshape") return QIcon::fromTheme("preferences-system");
  if (symbol == "bolt") return QIcon::fromTheme("media-playback-start");
  if (symbol == "arrow.clockwise") return QIcon::fromTheme("view-refresh");
  // Any other symbol gets an empty icon, so its action shows only its title.
  return {};
}

}  // namespace

TrayStatusItem::TrayStatusItem(QQmlEngine& engine, QUrl dashboard, QVariantMap properties,
                               PanelContentHooks content)
    : dashboard_(std::move(dashboard)),
      properties_(std::move(properties)),
      content_(std::move(content)),
      panel_(&engine, nullptr) {
  icon_.setIcon(QIcon(":/stowmere/menu_bar_mark.svg"));
  icon_.setToolTip(QString::fromStdString(ui::statusItemToolTip()));
  connect(&icon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { activated(reason); });

  panel_.setTitle(kPanelWindowTitle);
  panel_.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  panel_.setResizeMode(QQuickView::SizeRootObjectToView);
  // The panel starts at the maximum height until setPanelSize gives it the controller's height.
  panel_.resize(static_cast<int>(ui::kPanelWidth), static_cast<int>(ui::kPanelMaximumHeight));
  // A transient panel: it closes when the keyboard goes elsewhere.
  connect(&panel_, &QWindow::activeChanged, this, [this] {
    // The signal also fires on activation and after a hide; the visibility test keeps a hide from
    // closePanel from restarting the timer that closePanel has just invalidated.
    if (panel_.isActive() || !panel_.isVisible()) return;
    panel_.hide();
    closedByFocusLoss_.start();
  });
}

TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::setController(ui::MenuBarController& controller) { controller_ = &controller; }

void TrayStatusItem::show() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    StandardErrorLogging().info("StatusItem",
                                "No system tray yet: the icon appears when one starts.");
  }
  icon_.show();
}

void TrayStatusItem::activated(QSystemTrayIcon::ActivationReason reason) {
  if (controller_ == nullptr) return;
  switch (reason) {
    case QSystemTrayIcon::Trigger: {
      // The modifiers are queried from the live keyboard state, because the activation signal
      // carries none; what a Ctrl-click does is up to the controller.
      const bool controlHeld =
          QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
      controller_->statusItemClicked(ui::MouseButton::left, controlHeld);
      break;
    }
    case QSystemTrayIcon::Context:
      controller_->statusItemClicked(ui::MouseButton::right, false);
      break;
    // Double clicks and middle clicks are ignored.
    default: break;
  }
}

QRect TrayStatusItem::anchor() const {
  const auto geometry = icon_.geometry();
  if (geometry.isValid() && !geometry.isEmpty()) return geometry;
  // A 1×1 rectangle at the pointer stands in when the tray reports no usable icon geometry, so the
  // panel and the menu open where the user clicked.
  return {QCursor::pos(), QSize(1, 1)};
}

std::optional<double> TrayStatusItem::statusItemScreenVisibleHeight() const {
  auto* screen = QGuiApplication::screenAt(anchor().center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // With no screen at the anchor and no primary screen, the controller gets no height to size
  // against.
  if (screen == nullptr) return std::nullopt;
  return static_cast<double>(screen->availableGeometry().height());
}

std::optional<double> TrayStatusItem::buildPanelContent(
    const ui::PanelContentConfiguration& configuration) {
  content_.configure(configuration);
  // Unloading first makes the next setSource create a fresh root that receives properties_ as
  // initial properties, instead of keeping the previous dashboard.
  panel_.setSource(QUrl());
  panel_.setInitialProperties(properties_);
  panel_.setSource(dashboard_);
  for (const auto& error : panel_.errors()) {
    StandardErrorLogging().error("Panel", error.toString().toStdString());
  }
  // Load errors are only logged; a missing root object is what makes the build fail.
  if (panel_.rootObject() == nullptr) return std::nullopt;
  const double wanted = content_.wantedHeight();
  // Written as !(wanted > 0) so that NaN fails too, along with zero and negative heights. Example:
  // wanted 620 with a maximum of 560 returns 560.
  if (!(wanted > 0) || !std::isfinite(wanted)) return std::nullopt;
  return std::min(wanted, configuration.maximumHeight);
}

void TrayStatusItem::removePanelContent() {
  panel_.hide();
  panel_.setSource(QUrl());
}

bool TrayStatusItem::isPanelShown() const {
  // Example: the panel loses focus at t and the icon's click arrives at t+120 ms, so the panel
  // counts as shown and the controller closes it instead of opening it again.
  return panel_.isVisible() || (closedByFocusLoss_.isValid() &&
                                closedByFocusLoss_.elapsed() < kClickAfterFocusLossMilliseconds);
}

// Example: icon (1800,0) 24×24 on a 1920×1080 area with a 400×600 panel gives centre (1811,11).
// The icon is in the upper half, so y = 23+1+4 = 28, and x = 1611 is clamped to 1520. The result
// is (1520,28). The +1 comes from QRect::bottom() being the last row, and the max() calls keep
// std::clamp's upper bound from falling below its lower bound when the panel is larger than the
// area.
QPoint panelOrigin(const QRect& icon, const QRect& area, QSize size) {
  int x = icon.center().x() - size.width() / 2;
  int y = icon.center().y() < area.center().y() ? icon.bottom() + 1 + kPanelGap
                                                : icon.top() - kPanelGap - size.height();
  x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
  y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
  return {x, y};
}

QPoint TrayStatusItem::panelPosition(QSize size) const {
  const auto icon = anchor();
  auto* screen = QGuiApplication::screenAt(icon.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // With no screen at all, the icon's own rectangle serves as the area, which pins the panel to
  // the icon's top-left.
  return panelOrigin(icon, screen != nullptr ? screen->availableGeometry() : icon, size);
}

void TrayStatusItem::showPanel() {
  // Opening forgets the last focus-loss close, so an earlier close no longer makes the panel count
  // as shown.
  closedByFocusLoss_.invalidate();
  panel_.setPosition(panelPosition(panel_.size()));
  panel_.show();
  panel_.raise();
  // The panel takes the keyboard so that a later focus loss can close it.
  panel_.requestActivate();
}

void TrayStatusItem::closePanel() {
  // The click that closed the panel by taking its keyboard has been handled.
  closedByFocusLoss_.invalidate();
  panel_.hide();
}

void TrayStatusItem::popUpMenu(const std::vector<ui::PanelMenuItem>& items) {
  // The one menu is rebuilt on each pop-up, and clear() deletes the actions it owns together with
  // their connections.
  menu_.clear();
  for (const auto& item : items) {
    if (item.isSeparator) {
      menu_.addSeparator();
      continue;
    }
    auto* action = menu_.addAction(symbolIcon(item.symbol), QString::fromStdString(item.title));
    // Only items that carry a checked value become checkable.
    if (item.checked) {
      action->setCheckable(true);
      action->setChecked(*item.checked);
    }
    action->setEnabled(item.enabled);
    if (!item.shortcut.empty()) {
      // The item's key is always combined with Ctrl, so "R" becomes Ctrl+R.
      action->setShortcut(QKeySequence("Ctrl+" + QString::fromStdString(item.shortcut)));
    }
    // The command is copied into the lambda so it outlives the items vector.
    const auto command = item.command;
    connect(action, &QAction::triggered, this, [this, command] {
      if (controller_ != nullptr) controller_->perform(command);
    });
  }
  menu_.popup(anchor().bottomLeft());
}

ui::PanelSize TrayStatusItem::panelSize() const {
  return {static_cast<double>(panel_.width()), static_cast<double>(panel_.height())};
}

void TrayStatusItem::setPanelSize(ui::PanelSize size) {
  // std::lround rounds halves away from zero, so a height of 399.5 becomes 400.
  panel_.resize(static_cast<int>(std::lround(size.width)),
                static_cast<int>(std::lround(size.height)));
  // A panel that grew past the screen's edge moves back into it.
  if (panel_.isVisible()) panel_.setPosition(panelPosition(panel_.size()));
}

}  // namespace stowmere::qt

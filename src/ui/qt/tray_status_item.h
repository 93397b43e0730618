#pragma once

// The status item on Linux: a system-tray icon (StatusNotifierItem where the desktop offers it,
// else the XEmbed tray) with the "MenuBarMark" artwork. A left click toggles the panel — a
// frameless window 400 wide under the icon, hosting Dashboard.qml, that closes when it loses the
// keyboard — and a right click pops up the menu. What a click does, the menu's items and the
// panel's height are the menu-bar controller's; this side only shows them.

#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QQuickView>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QVariantMap>

#include "ui/panel/menu_bar_controller.h"

class QQmlEngine;
class QQuickItem;

namespace stowmere::qt {

// The panel window's title, by which scripts and window managers find it.
inline constexpr const char* kPanelWindowTitle = "Stowmere Panel";

// Where a panel of `size` goes for a tray icon at `icon` on a screen whose free area is `area`:
// centred under an icon in the upper half of the screen, above one in the lower half, and kept
// inside the area.
QPoint panelOrigin(const QRect& icon, const QRect& area, QSize size);

// The dashboard behind the panel's view, as the tray item drives it.
struct PanelContentHooks {
  // Before the view is loaded: the ceiling and the generation its height reports carry.
  std::function<void(const ui::PanelContentConfiguration&)> configure;
  // After it is loaded: the height the content asks for (0 when it has none yet).
  std::function<double()> wantedHeight;
};

class TrayStatusItem final : public QObject,
                             public ui::StatusItemPresenting,
                             public ui::PanelResizing {
  Q_OBJECT

 public:
  // `dashboard` is the panel's view (Dashboard.qml), made on `engine` with `properties` (the
  // bridges `panel` and `setup`).
  TrayStatusItem(QQmlEngine& engine, QUrl dashboard, QVariantMap properties,
                 PanelContentHooks content);
  ~TrayStatusItem() override;

  // The controller that clicks, chosen menu items and height reports go to; set before `show`.
  void setController(ui::MenuBarController& controller);
  // Puts the icon in the tray (as soon as there is one).
  void show();

  std::optional<double> statusItemScreenVisibleHeight() const override;
  std::optional<double> buildPanelContent(
      const ui::PanelContentConfiguration& configuration) override;
  void removePanelContent() override;
  bool isPanelShown() const override;
  void showPanel() override;
  void closePanel() override;
  void popUpMenu(const std::vector<ui::PanelMenuItem>& items) override;

  ui::PanelSize panelSize() const override;
  void setPanelSize(ui::PanelSize size) override;

  QQuickView& panelWindow() { return panel_; }
  QSystemTrayIcon& icon() { return icon_; }

 private:
  void activated(QSystemTrayIcon::ActivationReason reason);
  // Where the panel goes: at the icon, or at the pointer where the tray does not say where the
  // icon is (StatusNotifierItem).
  QPoint panelPosition(QSize size) const;
  QRect anchor() const;

  QUrl dashboard_;
  QVariantMap properties_;
  PanelContentHooks content_;
  ui::MenuBarController* controller_ = nullptr;
  QSystemTrayIcon icon_;
  QQuickView panel_;
  QMenu menu_;
  // When the panel last closed because it lost the keyboard: a click on the icon loses it too,
  // just before the click arrives, and must then not open the panel again.
  QElapsedTimer closedByFocusLoss_;
};

}  // namespace stowmere::qt

#pragma once

// The status item's controller: what a click does, the right-click menu and its commands, and the
// panel's size (through `PanelSizeController`). The window side (a menu-bar status item, a
// system-tray icon) implements `StatusItemPresenting` and `PanelResizing` and forwards clicks,
// chosen menu items and the dashboard's height reports here.

#include <functional>
#include <optional>
#include <vector>

#include "platform/scheduler.h"
#include "ui/panel/panel_model.h"
#include "ui/panel_menus.h"
#include "ui/panel_sizing.h"

namespace stowmere::ui {

// The status item and its panel window as the window side shows them.
class StatusItemPresenting {
 public:
  virtual ~StatusItemPresenting() = default;
  // The visible height (without menu bar and Dock) of the screen the status item is on; nothing
  // when no screen is known.
  virtual std::optional<double> statusItemScreenVisibleHeight() const = 0;
  // Builds the dashboard for `configuration` and installs it as the panel's content; the content
  // reports its heights under the configuration's generation. Returns the natural height of the
  // content fitted to 400 × the ceiling, or nothing when it has none yet.
  virtual std::optional<double> buildPanelContent(
      const PanelContentConfiguration& configuration) = 0;
  virtual void removePanelContent() = 0;
  virtual bool isPanelShown() const = 0;
  // Shows the panel under the status item, highlights the item and gives the panel the keyboard.
  virtual void showPanel() = 0;
  // Closes the panel (and takes the highlight off); nothing when it is closed.
  virtual void closePanel() = 0;
  // Pops up the menu under the status item; a chosen item comes back through `perform`.
  virtual void popUpMenu(const std::vector<PanelMenuItem>& items) = 0;
};

// What the application does for the status item beyond the model.
struct MenuBarActions {
  std::function<void()> openGeneralSettings;  // the settings window on its General section
  std::function<void()> quit;                 // flush queued telemetry, then quit
};

class MenuBarController {
 public:
  MenuBarController(PanelModel& model, StatusItemPresenting& statusItem, PanelResizing& panel,
                    Scheduler& mainLoop, MenuBarActions actions);
  MenuBarController(const MenuBarController&) = delete;
  MenuBarController& operator=(const MenuBarController&) = delete;

  // Builds the panel content for the status item's screen, so the first click opens a panel
  // already sized. A second install does nothing.
  void install();
  // Closes the panel, removes its content (voiding every height report and queued resize).
  void teardown();
  bool isInstalled() const { return installed_; }

  // A click on the status item: toggles the panel, or closes it and pops up the menu.
  void statusItemClicked(MouseButton button, bool controlHeld);
  // The right-click menu as it stands now (built fresh for every pop-up).
  std::vector<PanelMenuItem> menuItems() const;
  // A menu item was chosen.
  void perform(PanelCommand command);

  // The dashboard's height report for its content generation.
  void reportHeight(std::int64_t generation, double height) {
    sizing_.reportHeight(generation, height);
  }
  // The dashboard's settings request: the panel closes, then the settings window opens.
  void showGeneralSettings();

  const PanelSizeController& sizing() const { return sizing_; }

 private:
  void showPanel();
  void rebuildContent();

  PanelModel& model_;
  StatusItemPresenting& statusItem_;
  MenuBarActions actions_;
  PanelSizeController sizing_;
  bool installed_ = false;
};

}  // namespace stowmere::ui

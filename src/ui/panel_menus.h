#pragma once

// The status item's click rules and the two menus of the panel: the one a right click pops up and
// the one behind the dashboard's "ellipsis.circle" button. Values only; the window side draws the
// items and sends back their commands.

#include <optional>
#include <string>
#include <vector>

namespace stowmere::ui {

enum class MouseButton { left, right };

// What a click on the status item does.
enum class StatusItemResponse {
  togglePanel,  // open the panel, or close it when it is open
  openMenu,     // close the panel, then pop up the menu
};

// A right click, or a left click with Control held, opens the menu; a left click toggles.
StatusItemResponse statusItemResponse(MouseButton button, bool controlHeld);

// "Stowmere — click for layouts, right-click for options".
std::string statusItemToolTip();

enum class PanelCommand {
  none,
  openSettings,      // the settings window, General section
  toggleAutomation,  // automatic apply on or off
  refresh,           // re-read layouts, setup and displays
  quit,              // send queued telemetry, then quit
};

struct PanelMenuItem {
  bool isSeparator = false;
  std::string title;
  std::string symbol;           // symbol name ("gearshape"); empty for none
  std::string shortcut;         // key pressed with Command ("," or "q"); empty for none
  std::optional<bool> checked;  // a check mark state, for items that toggle
  bool enabled = true;
  PanelCommand command = PanelCommand::none;
  std::string accessibilityIdentifier;  // empty for none
  friend bool operator==(const PanelMenuItem&, const PanelMenuItem&) = default;
};

// The right-click menu: "Settings…", separator, "Apply layouts automatically" (checked while
// automatic layouts are on), "Refresh" (enabled only while idle), separator, "Quit Stowmere".
std::vector<PanelMenuItem> statusItemMenu(bool automationEnabled, bool isBusy);

// The dashboard's own menu: the "Apply automatically when displays change" toggle, separator,
// "Settings…", "Refresh", separator, "Quit Stowmere".
std::vector<PanelMenuItem> dashboardMenu(bool automationEnabled);

}  // namespace stowmere::ui

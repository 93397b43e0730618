/*
 * Builds the status item's menu and the dashboard's menu as plain item lists from small helpers,
 * and decides what a status-item click does. The helpers fill only the fields each item needs and
 * leave the rest at PanelMenuItem's defaults: enabled, no check mark state, and command none for
 * separators.
 */
#include "ui/panel_menus.h"

#include "model/localization.h"

namespace stowmere::ui {
namespace {

PanelMenuItem separator() {
  PanelMenuItem item;
  item.isSeparator = true;
  return item;
}

PanelMenuItem item(std::string title, std::string symbol, PanelCommand command) {
  PanelMenuItem made;
  made.title = std::move(title);
  made.symbol = std::move(symbol);
  made.command = command;
  return made;
}

PanelMenuItem settingsItem() {
  auto settings = item(localized("Settings…"), "gearshape", PanelCommand::openSettings);
  settings.shortcut = ",";
  return settings;
}

PanelMenuItem quitItem() {
  auto quit = item(localized("Quit Stowmere"), "", PanelCommand::quit);
  quit.shortcut = "q";
  return quit;
}

PanelMenuItem automationItem(std::string title, std::string symbol, bool automationEnabled) {
  auto automation = item(std::move(title), std::move(symbol), PanelCommand::toggleAutomation);
  // Setting checked gives the item a check mark state, false included, which the other items lack
  // (nullopt).
  automation.checked = automationEnabled;
  return automation;
}

}  // namespace

StatusItemResponse statusItemResponse(MouseButton button, bool controlHeld) {
  // Control held turns a left click into a menu click, the same as the right button.
  if (button == MouseButton::right || controlHeld) return StatusItemResponse::openMenu;
  return StatusItemResponse::togglePanel;
}

std::string statusItemToolTip() {
  return localized("Stowmere — click for layouts, right-click for options");
}

std::vector<PanelMenuItem> statusItemMenu(bool automationEnabled, bool isBusy) {
  auto refresh = item(localized("Refresh"), "arrow.clockwise", PanelCommand::refresh);
  // Refresh is greyed out while busy here; the dashboard's Refresh stays enabled.
  refresh.enabled = !isBusy;
  return {settingsItem(),
          separator(),
          automationItem(localized("Apply layouts automatically"), "bolt", automationEnabled),
          refresh,
          separator(),
          quitItem()};
}

std::vector<PanelMenuItem> dashboardMenu(bool automationEnabled) {
  auto settings = settingsItem();
  // Only the dashboard's Settings item carries this identifier.
  settings.accessibilityIdentifier = "open-settings";
  return {automationItem(localized("Apply automatically when displays change"), "bolt.fill",
                         automationEnabled),
          separator(),
          settings,
          item(localized("Refresh"), "arrow.clockwise", PanelCommand::refresh),
          separator(),
          quitItem()};
}

}  // namespace stowmere::ui

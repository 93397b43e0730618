/*
 * Connects the status item's clicks and menu choices to the panel model and the application
 * actions, and keeps the panel content built and sized through PanelSizeController. install builds
 * the content once, each later opening of the panel rebuilds it for the current screen height, and
 * teardown removes it. Clicks are ignored before install and after teardown, both decided by
 * installed_.
 */
#include "ui/panel/menu_bar_controller.h"

namespace stowmere::ui {

MenuBarController::MenuBarController(PanelModel& model, StatusItemPresenting& statusItem,
                                     PanelResizing& panel, Scheduler& mainLoop,
                                     MenuBarActions actions)
    : model_(model),
      statusItem_(statusItem),
      actions_(std::move(actions)),
      sizing_(panel, mainLoop) {}

void MenuBarController::install() {
  if (installed_) return;
  installed_ = true;
  rebuildContent();
}

void MenuBarController::teardown() {
  if (!installed_) return;
  // The panel closes before its content and the sizing state go, so nothing stays on screen
  // without content.
  statusItem_.closePanel();
  statusItem_.removePanelContent();
  sizing_.removeContent();
  installed_ = false;
}

void MenuBarController::statusItemClicked(MouseButton button, bool controlHeld) {
  if (!installed_) return;
  // statusItemResponse decides which button and modifier open the menu; the panel is closed first
  // so the menu does not pop up over it.
  if (statusItemResponse(button, controlHeld) == StatusItemResponse::openMenu) {
    statusItem_.closePanel();
    statusItem_.popUpMenu(menuItems());
    return;
  }
  if (statusItem_.isPanelShown()) {
    statusItem_.closePanel();
  } else {
    showPanel();
  }
}

std::vector<PanelMenuItem> MenuBarController::menuItems() const {
  const auto& state = model_.state();
  return statusItemMenu(state.automationEnabled, state.isBusy);
}

void MenuBarController::perform(PanelCommand command) {
  switch (command) {
    case PanelCommand::openSettings: showGeneralSettings(); return;
    case PanelCommand::toggleAutomation:
      model_.setAutomationEnabled(!model_.state().automationEnabled);
      return;
    case PanelCommand::refresh:
      // The item is disabled while busy; a click that raced the change still does nothing.
      if (!model_.state().isBusy) model_.refresh();
      return;
    case PanelCommand::quit:
      if (actions_.quit) actions_.quit();
      return;
    case PanelCommand::none: return;
  }
}

void MenuBarController::showGeneralSettings() {
  // The panel closes before the settings window opens, in that order.
  statusItem_.closePanel();
  if (actions_.openGeneralSettings) actions_.openGeneralSettings();
}

void MenuBarController::showPanel() {
  // Rebuilt on each opening so the size fits the screen the status item is on at that moment.
  rebuildContent();
  statusItem_.showPanel();
}

void MenuBarController::rebuildContent() {
  const auto configuration = sizing_.prepareContent(statusItem_.statusItemScreenVisibleHeight());
  // Without a configuration from sizing, nothing is built and the current content stays.
  if (!configuration) return;
  // Content with no natural height yet sends its height later through reportHeight.
  if (const auto measured = statusItem_.buildPanelContent(*configuration)) {
    sizing_.contentMeasured(*measured);
  }
}

}  // namespace stowmere::ui

// What a click on the status item does and the items of the panel's two menus.

#include "ui/panel_menus.h"

#include <gtest/gtest.h>

namespace stowmere::ui {
namespace {

// Only a plain left click toggles the panel. A right click, or any click with control held, opens
// the menu.
TEST(StatusItemResponseTest, RightClickOrControlClickOpensTheMenu) {
  EXPECT_EQ(statusItemResponse(MouseButton::left, false), StatusItemResponse::togglePanel);
  EXPECT_EQ(statusItemResponse(MouseButton::left, true), StatusItemResponse::openMenu);
  EXPECT_EQ(statusItemResponse(MouseButton::right, false), StatusItemResponse::openMenu);
  EXPECT_EQ(statusItemResponse(MouseButton::right, true), StatusItemResponse::openMenu);
  EXPECT_EQ(statusItemToolTip(), "Stowmere — click for layouts, right-click for options");
}

// Title, or "—" for a separator.
std::vector<std::string> titles(const std::vector<PanelMenuItem>& items) {
  std::vector<std::string> result;
  // Separators have no title, so they appear as "—" and the list still shows where they sit.
  for (const auto& item : items) result.push_back(item.isSeparator ? "—" : item.title);
  return result;
}

// Separators are skipped, since only real items carry a meaningful command. A missing command
// throws, which fails the test. The reference returned points into `items`, so `items` must
// outlive it.
const PanelMenuItem& itemFor(const std::vector<PanelMenuItem>& items, PanelCommand command) {
  for (const auto& item : items) {
    if (!item.isSeparator && item.command == command) return item;
  }
  throw std::logic_error("no such item");
}

// Two separators split the list into three groups: settings, the automation toggle with refresh,
// then quit.
TEST(StatusItemMenuTest, ListsSettingsAutomationRefreshAndQuit) {
  const auto items = statusItemMenu(true, false);
  EXPECT_EQ(titles(items),
            (std::vector<std::string>{"Settings…", "—", "Apply layouts automatically", "Refresh",
                                      "—", "Quit Stowmere"}));
  const auto& settings = itemFor(items, PanelCommand::openSettings);
  EXPECT_EQ(settings.symbol, "gearshape");
  EXPECT_EQ(settings.shortcut, ",");
  EXPECT_EQ(itemFor(items, PanelCommand::quit).shortcut, "q");
  // Quit has a shortcut but no symbol, and the symbol is the empty string rather than a missing
  // value.
  EXPECT_EQ(itemFor(items, PanelCommand::quit).symbol, "");
  EXPECT_EQ(itemFor(items, PanelCommand::toggleAutomation).symbol, "bolt");
  EXPECT_EQ(itemFor(items, PanelCommand::refresh).symbol, "arrow.clockwise");
}

// All four combinations are checked. Automation sets only the checkmark, busy disables only
// Refresh, and Settings stays enabled throughout.
TEST(StatusItemMenuTest, ChecksAutomationAndDisablesRefreshWhileBusy) {
  for (const bool automation : {false, true}) {
    for (const bool busy : {false, true}) {
      const auto items = statusItemMenu(automation, busy);
      EXPECT_EQ(itemFor(items, PanelCommand::toggleAutomation).checked, automation);
      EXPECT_EQ(itemFor(items, PanelCommand::refresh).enabled, !busy);
      EXPECT_TRUE(itemFor(items, PanelCommand::openSettings).enabled);
    }
  }
}

// The dashboard menu carries the same commands as the status item menu. Its toggle comes first,
// with a longer title and the filled bolt symbol.
TEST(DashboardMenuTest, StartsWithTheAutomationToggle) {
  const auto items = dashboardMenu(false);
  EXPECT_EQ(titles(items),
            (std::vector<std::string>{"Apply automatically when displays change", "—", "Settings…",
                                      "Refresh", "—", "Quit Stowmere"}));
  EXPECT_EQ(itemFor(items, PanelCommand::toggleAutomation).checked, false);
  EXPECT_EQ(itemFor(items, PanelCommand::toggleAutomation).symbol, "bolt.fill");
  EXPECT_EQ(itemFor(items, PanelCommand::openSettings).accessibilityIdentifier, "open-settings");
  // Index 0 is the toggle, and its checkmark follows the argument.
  EXPECT_EQ(dashboardMenu(true)[0].checked, true);
}

}  // namespace
}  // namespace stowmere::ui

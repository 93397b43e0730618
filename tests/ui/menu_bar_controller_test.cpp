// The status item's controller: clicks, the right-click menu's commands, and the panel content
// built once per screen height, against a recording status item in virtual time.

#include "ui/panel/menu_bar_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_panel_model.h"
#include "platform/testing/manual_scheduler.h"

namespace stowmere::ui {
namespace {

using ::testing::ElementsAre;
using testing::FakePanelModel;
using ::testing::IsEmpty;

// The status item and its panel window, recording what the controller asks of them.
class RecordingStatusItem final : public StatusItemPresenting, public PanelResizing {
 public:
  // A visible height of 900 gives the ceiling 640, because the ceiling is the visible height less
  // 32, capped at 640. That is why the first build expects PanelContentConfiguration{640, 1}.
  std::optional<double> screenHeight = 900;
  // This is the height that buildPanelContent hands back as the content's measurement. At 300 it
  // becomes "size 300". When it is nullopt, nothing is measured and no size is set until a height
  // report arrives.
  std::optional<double> naturalHeight = 300;
  bool shown = false;
  PanelSize size;
  // Every call is logged in order, so tests can compare whole sequences, such as a build before
  // the first show.
  std::vector<std::string> events;
  std::vector<PanelContentConfiguration> builds;
  std::vector<PanelMenuItem> lastMenu;

  std::optional<double> statusItemScreenVisibleHeight() const override { return screenHeight; }
  std::optional<double> buildPanelContent(const PanelContentConfiguration& c) override {
    builds.push_back(c);
    events.push_back("build");
    return naturalHeight;
  }
  void removePanelContent() override { events.push_back("remove"); }
  bool isPanelShown() const override { return shown; }
  void showPanel() override {
    shown = true;
    events.push_back("show");
  }
  void closePanel() override {
    // Closing a panel that is already closed logs nothing. So a control-click while closed shows
    // only "menu", while a right-click on an open panel shows "close" then "menu".
    if (shown) events.push_back("close");
    shown = false;
  }
  void popUpMenu(const std::vector<PanelMenuItem>& items) override {
    lastMenu = items;
    events.push_back("menu");
  }
  PanelSize panelSize() const override { return size; }
  void setPanelSize(PanelSize newSize) override {
    size = newSize;
    // The height is truncated to int for the log, so a height of 124 reads "size 124".
    events.push_back("size " + std::to_string(static_cast<int>(newSize.height)));
  }
};

class MenuBarControllerTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  ManualScheduler mainLoop{clock};
  FakePanelModel model;
  RecordingStatusItem item;
  int settingsOpened = 0;
  int quits = 0;
  // The same recording item serves as both the status item and the panel to resize. The two
  // actions only count how often settings were opened and how often the app quit.
  MenuBarController controller{model, item, item, mainLoop,
                               MenuBarActions{[this] { ++settingsOpened; }, [this] { ++quits; }}};
};

// The second install must change nothing. The width 400 comes from the sizing code, and the height
// 300 is the measurement returned by the build.
TEST_F(MenuBarControllerTest, InstallBuildsSizedContentOnce) {
  controller.install();
  controller.install();
  EXPECT_THAT(item.events, ElementsAre("build", "size 300"));
  EXPECT_THAT(item.builds, ElementsAre(PanelContentConfiguration{640, 1}));
  EXPECT_EQ(item.size, (PanelSize{400, 300}));
}

TEST_F(MenuBarControllerTest, ClicksToggleThePanelOnTheSameContent) {
  controller.install();
  item.events.clear();
  controller.statusItemClicked(MouseButton::left, false);
  controller.statusItemClicked(MouseButton::left, false);
  controller.statusItemClicked(MouseButton::left, false);
  EXPECT_THAT(item.events, ElementsAre("show", "close", "show"));
  // Toggling reuses the content that is already built, so the sizing generation stays at 1.
  EXPECT_EQ(controller.sizing().sizingGeneration(), 1);
}

// The screen shrinks to 400, so the ceiling becomes 400 - 32 = 368 and the content is rebuilt
// once, as generation 2. No "size" event follows, because the new measurement of 300 equals the
// panel's current height.
TEST_F(MenuBarControllerTest, AScreenOfAnotherHeightRebuildsTheContentOnce) {
  controller.install();
  item.screenHeight = 400;
  item.events.clear();
  controller.statusItemClicked(MouseButton::left, false);  // opens
  controller.statusItemClicked(MouseButton::left, false);  // closes
  controller.statusItemClicked(MouseButton::left, false);  // opens again
  EXPECT_THAT(item.events, ElementsAre("build", "show", "close", "show"));
  EXPECT_THAT(item.builds,
              ElementsAre(PanelContentConfiguration{640, 1}, PanelContentConfiguration{368, 2}));
}

TEST_F(MenuBarControllerTest, RightClickAndControlClickCloseThePanelAndOpenTheMenu) {
  controller.install();
  controller.statusItemClicked(MouseButton::left, false);
  item.events.clear();
  controller.statusItemClicked(MouseButton::right, false);
  controller.statusItemClicked(MouseButton::left, true);
  EXPECT_THAT(item.events, ElementsAre("close", "menu", "menu"));
  EXPECT_FALSE(item.shown);
  // The expected menu is the one for automation on and refresh enabled.
  EXPECT_EQ(item.lastMenu, statusItemMenu(true, false));
}

TEST_F(MenuBarControllerTest, MenuCommandsReachTheModelAndTheApplication) {
  controller.install();
  controller.statusItemClicked(MouseButton::left, false);
  // The toggle flips the model's current value, so starting from off it must call
  // setAutomationEnabled on.
  model.modelState.automationEnabled = false;
  controller.perform(PanelCommand::toggleAutomation);
  controller.perform(PanelCommand::refresh);
  controller.perform(PanelCommand::openSettings);
  controller.perform(PanelCommand::quit);
  EXPECT_THAT(model.calls, ElementsAre("setAutomationEnabled on", "refresh"));
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_FALSE(item.shown) << "the settings window replaces the panel";
  EXPECT_EQ(quits, 1);
}

// No install is needed here. Index 3 is Refresh, counting the separator at index 1.
TEST_F(MenuBarControllerTest, RefreshIsDisabledAndIgnoredWhileBusy) {
  model.modelState.isBusy = true;
  const auto items = controller.menuItems();
  EXPECT_FALSE(items[3].enabled);
  controller.perform(PanelCommand::refresh);
  EXPECT_THAT(model.calls, IsEmpty());
}

TEST_F(MenuBarControllerTest, HeightReportsOfTornDownContentChangeNothing) {
  controller.install();
  controller.statusItemClicked(MouseButton::left, false);
  // The report is only queued, and teardown voids it, so the run below sets no height of 420.
  controller.reportHeight(1, 420);
  controller.teardown();
  mainLoop.runDue();
  EXPECT_THAT(item.events, ElementsAre("build", "size 300", "show", "close", "remove"));
  controller.statusItemClicked(MouseButton::left, false);
  EXPECT_FALSE(item.shown) << "a torn-down status item takes no clicks";
}

TEST_F(MenuBarControllerTest, ContentWithoutAMeasuredHeightKeepsThePanelSize) {
  item.naturalHeight = std::nullopt;
  controller.install();
  EXPECT_THAT(item.events, ElementsAre("build"));
  // With no measured height the panel keeps its size until this report. The report 123.2 rounds up
  // to 124.
  controller.reportHeight(1, 123.2);
  mainLoop.runDue();
  EXPECT_EQ(item.size, (PanelSize{400, 124}));
}

}  // namespace
}  // namespace stowmere::ui

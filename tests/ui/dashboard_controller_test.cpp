// The dashboard's view state and the commands it sends: confirmations, the new-layout form, the
// layout cards' and attention card's buttons, on a main loop in virtual time.

#include "ui/panel/dashboard_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_panel_model.h"
#include "platform/testing/manual_scheduler.h"

namespace stowmere::ui {
namespace {

using ::testing::ElementsAre;
using testing::FakePanelModel;
using ::testing::IsEmpty;
using testing::layoutOn;
using Kind = ProfileAction::Kind;

// Two layouts are preset: "Office" on displays A and B, and "home" on A. The scheduler runs on a
// virtual clock, so work the dashboard defers only happens when a test calls runDue.
class DashboardControllerTest : public ::testing::Test {
 protected:
  DashboardControllerTest() { model.modelState.profiles = {office, layoutOn("home", {"A"})}; }

  // Asks for `action` and lets the menu close.
  void request(Kind kind, const StowmereProfile& profile) {
    // requestAction only queues the request; running the due tasks is what opens the confirmation
    // card.
    dashboard.requestAction({kind, profile});
    mainLoop.runDue();
  }

  VirtualClock clock;
  ManualScheduler mainLoop{clock};
  FakePanelModel model;
  StowmereProfile office = layoutOn("Office", {"A", "B"});
  // Records every field the dashboard asks to focus, in order.
  std::vector<DashboardField> focused;
  int changes = 0;
  int settingsOpened = 0;
  int quits = 0;
  // Declared last so it is built after the model, scheduler and counters its callbacks reference,
  // since members are initialised in declaration order.
  DashboardController dashboard{
      model, mainLoop,
      DashboardCallbacks{[this] { ++changes; }, [this](DashboardField f) { focused.push_back(f); },
                         [this] { ++settingsOpened; }, [this] { ++quits; }}};
};

// Until the loop runs, no action is pending. Afterwards the card is titled, the change callback
// has fired, and an update asks for no field focus.
TEST_F(DashboardControllerTest, ARequestWaitsForTheMenuToCloseThenAsks) {
  dashboard.requestAction({Kind::update, office});
  EXPECT_EQ(dashboard.pendingAction(), std::nullopt);
  mainLoop.runDue();
  ASSERT_TRUE(dashboard.pendingAction());
  EXPECT_EQ(dashboard.pendingAction()->kind, Kind::update);
  EXPECT_EQ(dashboard.confirmationCard()->title, "Update “Office”?");
  EXPECT_GT(changes, 0);
  EXPECT_THAT(focused, IsEmpty());
}

// model.calls is cleared for each case so that ElementsAre sees only the one command the
// confirmation sent.
TEST_F(DashboardControllerTest, ConfirmingRunsTheModelsCommandAndClosesTheCard) {
  const std::vector<std::pair<Kind, std::string>> cases = {
      {Kind::remove, "delete Office"},
      {Kind::update, "update Office"},
      {Kind::recover, "recover Office"},
  };
  for (const auto& [kind, call] : cases) {
    model.calls.clear();
    request(kind, office);
    dashboard.confirm();
    EXPECT_EQ(dashboard.pendingAction(), std::nullopt) << call;
    EXPECT_THAT(model.calls, ElementsAre(call));
  }
}

// Return confirms a recover but deliberately not a delete: the delete card stays open with no
// command sent.
TEST_F(DashboardControllerTest, ReturnConfirmsButNeverDeletes) {
  request(Kind::remove, office);
  dashboard.confirmWithReturn();
  EXPECT_THAT(model.calls, IsEmpty());
  EXPECT_TRUE(dashboard.pendingAction()) << "the card stays for a deliberate click";

  request(Kind::recover, office);
  dashboard.confirmWithReturn();
  EXPECT_THAT(model.calls, ElementsAre("recover Office"));
}

// The second request overwrites the first, so confirming runs only the update of "home".
TEST_F(DashboardControllerTest, ANewRequestReplacesTheWaitingOne) {
  request(Kind::remove, office);
  request(Kind::update, model.modelState.profiles[1]);
  dashboard.confirm();
  EXPECT_THAT(model.calls, ElementsAre("update home"));
}

// After a cancel, both confirm and Return must be no-ops, because nothing is pending.
TEST_F(DashboardControllerTest, CancellingClosesTheCardWithoutACommand) {
  request(Kind::remove, office);
  dashboard.cancelAction();
  EXPECT_EQ(dashboard.pendingAction(), std::nullopt);
  dashboard.confirm();
  dashboard.confirmWithReturn();
  EXPECT_THAT(model.calls, IsEmpty());
}

// The field starts with the current name, which counts as invalid, so confirming is disabled until
// the text changes.
TEST_F(DashboardControllerTest, RenameStartsFromTheNameAndFocusesItsField) {
  request(Kind::rename, office);
  EXPECT_EQ(dashboard.renameText(), "Office");
  EXPECT_THAT(focused, ElementsAre(DashboardField::renameField));
  EXPECT_EQ(dashboard.renameValidationMessage(), "Enter a name different from the current one.");
  EXPECT_FALSE(dashboard.canConfirm());
}

// Blank text, a slash, a padded variant of the current name and a clash with another layout are
// all refused by both confirm paths. The last text, "Home", differs from "home" only in case, and
// the message shows it is still treated as a duplicate.
TEST_F(DashboardControllerTest, AnInvalidNameNeverReachesTheModel) {
  request(Kind::rename, office);
  for (const char* text : {"   ", "a/b", " office ", "Home"}) {
    dashboard.setRenameText(text);
    dashboard.confirmWithReturn();
    dashboard.confirm();
    EXPECT_TRUE(dashboard.pendingAction()) << text;
  }
  EXPECT_EQ(dashboard.renameValidationMessage(), "A layout with this name already exists.");
  EXPECT_THAT(model.calls, IsEmpty());
}

// The name goes to the model untrimmed, which is why the recorded call has two spaces after the
// arrow.
TEST_F(DashboardControllerTest, AValidNameIsSentAsTyped) {
  request(Kind::rename, office);
  dashboard.setRenameText(" Studio ");
  EXPECT_EQ(dashboard.renameValidationMessage(), std::nullopt);
  dashboard.confirmWithReturn();
  EXPECT_THAT(model.calls, ElementsAre("rename Office →  Studio "));
  EXPECT_EQ(dashboard.pendingAction(), std::nullopt);
}

// Switching automatic apply on or off calls the model at once and queues nothing, as runDue
// returning 0 shows. Every other option opens a confirmation, so the model's call count stays at
// 2.
TEST_F(DashboardControllerTest, OptionsAskForConfirmationExceptTheAutomaticSwitch) {
  dashboard.choose(office, LayoutOption::turnOnAutomaticApply);
  dashboard.choose(office, LayoutOption::turnOffAutomaticApply);
  EXPECT_THAT(model.calls, ElementsAre("automatic Office on", "automatic Office off"));
  EXPECT_EQ(mainLoop.runDue(), 0);

  const std::vector<std::pair<LayoutOption, Kind>> asking = {
      {LayoutOption::update, Kind::update},
      {LayoutOption::recover, Kind::recover},
      {LayoutOption::rename, Kind::rename},
      {LayoutOption::remove, Kind::remove},
  };
  for (const auto& [option, kind] : asking) {
    dashboard.choose(office, option);
    mainLoop.runDue();
    ASSERT_TRUE(dashboard.pendingAction());
    EXPECT_EQ(dashboard.pendingAction()->kind, kind);
  }
  EXPECT_EQ(model.calls.size(), 2u);
}

// Focus reaches the name field only after the loop runs. Every edit is forwarded as
// setProfileName, blank or not, but saving needs a non-blank name and an idle model, so only the
// final save reaches the model.
TEST_F(DashboardControllerTest, TheNewLayoutFormSavesANameThatIsNotBlank) {
  dashboard.startNewLayout();
  EXPECT_TRUE(dashboard.isCreatingLayout());
  mainLoop.runDue();
  EXPECT_THAT(focused, ElementsAre(DashboardField::newLayoutName));

  dashboard.setNewLayoutName("   ");
  EXPECT_FALSE(dashboard.canSaveNewLayout());
  dashboard.saveNewLayout();
  EXPECT_TRUE(dashboard.isCreatingLayout());

  dashboard.setNewLayoutName("Desk");
  model.modelState.isBusy = true;
  EXPECT_FALSE(dashboard.canSaveNewLayout());
  dashboard.saveNewLayout();
  model.modelState.isBusy = false;
  EXPECT_TRUE(dashboard.canSaveNewLayout());
  dashboard.saveNewLayout();
  EXPECT_FALSE(dashboard.isCreatingLayout());
  EXPECT_THAT(model.calls, ElementsAre("setProfileName " + std::string(3, ' '),
                                       "setProfileName Desk", "save Desk"));
}

// Cancelling resets the model's profile name to empty, and the focus request queued by
// startNewLayout finds the form closed and does nothing.
TEST_F(DashboardControllerTest, CancellingTheFormClearsTheName) {
  dashboard.startNewLayout();
  dashboard.setNewLayoutName("Desk");
  dashboard.cancelNewLayout();
  EXPECT_FALSE(dashboard.isCreatingLayout());
  EXPECT_EQ(model.modelState.profileName, "");
  mainLoop.runDue();
  EXPECT_THAT(focused, IsEmpty()) << "a form closed before it was drawn takes no focus";
}

// panelAppeared and checkSetupAgain each send the same refresh-and-restart-polling pair. Apply and
// undo are dropped while the model is busy.
TEST_F(DashboardControllerTest, ButtonsCallTheModel) {
  dashboard.panelAppeared();
  dashboard.perform(DashboardCommand::requestAccessibilityAccess);
  dashboard.perform(DashboardCommand::checkSetupAgain);
  dashboard.perform(DashboardCommand::openSystemSettings);
  dashboard.perform(DashboardCommand::refresh);
  dashboard.perform(DashboardCommand::dismissNotice);
  dashboard.apply(office);
  dashboard.undoLastLayout();
  EXPECT_THAT(model.calls,
              ElementsAre("refreshSetupStatus", "restartSetupPolling", "requestAccessibilityAccess",
                          "refreshSetupStatus", "restartSetupPolling", "openSystemSettings",
                          "refresh", "dismissNotice", "apply Office", "undo"));

  model.calls.clear();
  model.modelState.isBusy = true;
  dashboard.apply(office);
  dashboard.undoLastLayout();
  EXPECT_THAT(model.calls, IsEmpty()) << "both buttons are disabled while busy";
}

// With automation on, the toggle sends "off". Settings and quit go to the dashboard's callbacks,
// not to the model.
TEST_F(DashboardControllerTest, TheMenuTogglesAutomationAndHandsTheRestOn) {
  model.modelState.automationEnabled = true;
  dashboard.perform(PanelCommand::toggleAutomation);
  dashboard.perform(PanelCommand::openSettings);
  dashboard.perform(PanelCommand::quit);
  EXPECT_THAT(model.calls, ElementsAre("setAutomationEnabled off"));
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_EQ(quits, 1);
}

// The controller is destroyed while its rename confirmation and focus request are still queued.
// Running the loop afterwards must not reach its change callback; its other callbacks are left
// empty.
TEST_F(DashboardControllerTest, DeferredWorkOfAClosedDashboardDoesNothing) {
  {
    DashboardController shortLived{model, mainLoop, {[this] { ++changes; }, {}, {}, {}}};
    shortLived.requestAction({Kind::rename, office});
    shortLived.startNewLayout();
  }
  const int before = changes;
  mainLoop.runDue();
  EXPECT_EQ(changes, before);
}

}  // namespace
}  // namespace stowmere::ui

#pragma once

// The dashboard's view state and what the user does with it: the action awaiting confirmation
// (rename, delete, update, recover) with the text of the rename field, the new-layout form, the
// layout cards' buttons and the dashboard's menu. Every command goes to the model; its outcome
// comes back through the model's notice. The state lives as long as the panel content.

#include <functional>
#include <optional>
#include <string>

#include "platform/scheduler.h"
#include "ui/panel/dashboard.h"
#include "ui/panel/panel_model.h"
#include "ui/panel_menus.h"
#include "ui/profile_actions.h"

namespace stowmere::ui {

// The text fields that take the keyboard when they appear.
enum class DashboardField { renameField, newLayoutName };

struct DashboardCallbacks {
  std::function<void()> changed;              // the view state changed
  std::function<void(DashboardField)> focus;  // give that field the keyboard
  std::function<void()> openGeneralSettings;  // close the panel, open settings on General
  std::function<void()> quit;                 // flush queued telemetry, then quit
};

class DashboardController {
 public:
  DashboardController(PanelModel& model, Scheduler& mainLoop, DashboardCallbacks callbacks);
  ~DashboardController();
  DashboardController(const DashboardController&) = delete;
  DashboardController& operator=(const DashboardController&) = delete;

  bool isCreatingLayout() const { return isCreatingLayout_; }
  const std::optional<ProfileAction>& pendingAction() const { return pendingAction_; }
  const std::string& renameText() const { return renameText_; }

  // The panel came on screen: the setup is read again and polled while incomplete.
  void panelAppeared();

  DashboardSections sections() const;

  // A button of the attention card, the notice's dismiss button.
  void perform(DashboardCommand command);
  // An item of the dashboard's menu.
  void perform(PanelCommand command);

  // A layout card's "Apply".
  void apply(const StowmereProfile& profile);
  // An item of a layout card's options menu: the automatic switch acts at once, the others ask
  // for confirmation.
  void choose(const StowmereProfile& profile, LayoutOption option);
  void undoLastLayout();

  // Asks for confirmation of `action`, once the menu it came from has closed (on the next turn of
  // the main loop). It replaces an action already waiting; a rename starts from the current name
  // and gives its field the keyboard.
  void requestAction(ProfileAction action);
  // The confirmation card for the waiting action.
  std::optional<ConfirmationCard> confirmationCard() const;
  void setRenameText(std::string text);
  // Why the rename text can't be used, while a rename waits; nothing when it can.
  std::optional<std::string> renameValidationMessage() const;
  // Whether the primary button is enabled: always, but for an invalid new name.
  bool canConfirm() const;
  // The primary button: the card closes and the action runs (an invalid rename does nothing).
  void confirm();
  // Return in the card: confirms, except for delete and an invalid name.
  void confirmWithReturn();
  // "Cancel", Escape or a tap beside the card.
  void cancelAction();

  // The new-layout form. Its name field edits the model's `profileName`.
  void startNewLayout();
  void setNewLayoutName(std::string name);
  // "Save" is enabled while idle and the name is not blank.
  bool canSaveNewLayout() const;
  // "Save" or Return: saves the windows under the name (nothing for a blank name).
  void saveNewLayout();
  void cancelNewLayout();

 private:
  void changed() const;

  PanelModel& model_;
  Scheduler& mainLoop_;
  DashboardCallbacks callbacks_;
  bool isCreatingLayout_ = false;
  std::optional<ProfileAction> pendingAction_;
  std::string renameText_;
  // Deferred work that outlives the controller does nothing.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace stowmere::ui

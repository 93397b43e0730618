/*
 * Turns the dashboard's button presses, menu choices and text edits into calls on the panel model.
 * It also keeps the view state the model does not hold: whether the new-layout form is open, the
 * profile action waiting for confirmation and the rename field's text. Profile actions take two
 * steps: requestAction stores the action on a later main-loop turn, and confirm clears it and then
 * runs the matching model call. Every change of that view state goes out through the changed
 * callback so the view redraws.
 */
#include "ui/panel/dashboard_controller.h"

#include <utility>

namespace stowmere::ui {

DashboardController::DashboardController(PanelModel& model, Scheduler& mainLoop,
                                         DashboardCallbacks callbacks)
    : model_(model), mainLoop_(mainLoop), callbacks_(std::move(callbacks)) {}

DashboardController::~DashboardController() = default;

void DashboardController::changed() const {
  // The callback is optional, so with none set a change report does nothing.
  if (callbacks_.changed) callbacks_.changed();
}

void DashboardController::panelAppeared() {
  // This is the same pair of calls as the checkSetupAgain command: the setup is read once now,
  // then polling starts over.
  model_.refreshSetupStatus();
  model_.restartSetupPolling();
}

DashboardSections DashboardController::sections() const {
  // The sections depend on the form flag as well as the model's state, so opening the form changes
  // them even when the model does not change.
  return dashboardSections(model_.state(), isCreatingLayout_);
}

void DashboardController::perform(DashboardCommand command) {
  switch (command) {
    case DashboardCommand::requestAccessibilityAccess: model_.requestAccessibilityAccess(); return;
    case DashboardCommand::checkSetupAgain:
      model_.refreshSetupStatus();
      model_.restartSetupPolling();
      return;
    case DashboardCommand::openSystemSettings: model_.openSystemSettings(); return;
    case DashboardCommand::refresh: model_.refresh(); return;
    case DashboardCommand::dismissNotice: model_.dismissNotice(); return;
  }
}

void DashboardController::perform(PanelCommand command) {
  switch (command) {
    case PanelCommand::toggleAutomation:
      // Flips the value read from the model, and the new value comes back through the model's
      // state rather than being stored here.
      model_.setAutomationEnabled(!model_.state().automationEnabled);
      return;
    case PanelCommand::openSettings:
      if (callbacks_.openGeneralSettings) callbacks_.openGeneralSettings();
      return;
    case PanelCommand::refresh: model_.refresh(); return;
    case PanelCommand::quit:
      if (callbacks_.quit) callbacks_.quit();
      return;
    case PanelCommand::none: return;
  }
}

void DashboardController::apply(const StowmereProfile& profile) {
  // A click while the model is busy is dropped, not queued, and undoLastLayout below follows the
  // same rule.
  if (!model_.state().isBusy) model_.applyProfile(profile);
}

void DashboardController::undoLastLayout() {
  if (!model_.state().isBusy) model_.undoLastLayout();
}

void DashboardController::choose(const StowmereProfile& profile, LayoutOption option) {
  using Kind = ProfileAction::Kind;
  switch (option) {
    case LayoutOption::update: requestAction({Kind::update, profile}); return;
    case LayoutOption::recover: requestAction({Kind::recover, profile}); return;
    // The automatic-apply switches call the model at once; only update, recover, rename and remove
    // go through confirmation.
    case LayoutOption::turnOnAutomaticApply: model_.setAutomaticApply(profile, true); return;
    case LayoutOption::turnOffAutomaticApply: model_.setAutomaticApply(profile, false); return;
    case LayoutOption::rename: requestAction({Kind::rename, profile}); return;
    case LayoutOption::remove: requestAction({Kind::remove, profile}); return;
  }
}

void DashboardController::requestAction(ProfileAction action) {
  // The weak copy of lifetime_ expires when the controller is destroyed, so lock() fails inside
  // the task and `this` is never touched.
  mainLoop_.post([this, alive = std::weak_ptr<int>(lifetime_), action = std::move(action)] {
    if (!alive.lock()) return;
    const bool rename = action.kind == ProfileAction::Kind::rename;
    // Only a rename seeds the field, with the profile's current name; other actions leave
    // renameText_ as it was.
    if (rename) renameText_ = action.profile.name;
    pendingAction_ = action;
    changed();
    if (!rename) return;
    // The field exists only once the card is drawn.
    mainLoop_.post([this, alive] {
      // Checked again on the second turn: if the card was cancelled or replaced by a non-rename
      // action in between, no field gets the keyboard.
      if (alive.lock() && pendingAction_ && pendingAction_->kind == ProfileAction::Kind::rename &&
          callbacks_.focus) {
        callbacks_.focus(DashboardField::renameField);
      }
    });
  });
}

std::optional<ConfirmationCard> DashboardController::confirmationCard() const {
  if (!pendingAction_) return std::nullopt;
  // Built fresh from the pending action on each call; nothing is cached.
  return ui::confirmationCard(*pendingAction_);
}

void DashboardController::setRenameText(std::string text) {
  renameText_ = std::move(text);
  changed();
}

std::optional<std::string> DashboardController::renameValidationMessage() const {
  if (!pendingAction_ || pendingAction_->kind != ProfileAction::Kind::rename) return std::nullopt;
  return ui::renameValidationMessage(renameText_, pendingAction_->profile.name,
                                     model_.state().profiles);
}

bool DashboardController::canConfirm() const {
  // For any action but rename the validation message is empty, so only an invalid rename keeps the
  // primary button disabled.
  return pendingAction_ && !renameValidationMessage();
}

void DashboardController::confirm() {
  if (!canConfirm()) return;  // an invalid new name never reaches the model
  // The action is taken out and the card cleared before the model runs, so a confirm re-entered
  // from changed() or the model call finds nothing pending.
  const auto action = *std::exchange(pendingAction_, std::nullopt);
  changed();
  switch (action.kind) {
    // renameText_ is not cleared after use; the next rename overwrites it with that profile's
    // name.
    case ProfileAction::Kind::rename: model_.renameProfile(action.profile, renameText_); return;
    case ProfileAction::Kind::remove: model_.deleteProfile(action.profile); return;
    case ProfileAction::Kind::update: model_.updateProfile(action.profile); return;
    case ProfileAction::Kind::recover: model_.recoverPreviousVersion(action.profile); return;
  }
}

// Return first checks the card's returnConfirms flag, then goes through confirm's own check, so it
// also does nothing for an invalid name.
void DashboardController::confirmWithReturn() {
  // Deleting takes a deliberate click on "Delete".
  if (pendingAction_ && ui::confirmationCard(*pendingAction_).returnConfirms) confirm();
}

void DashboardController::cancelAction() {
  // With no card open there is nothing to redraw, so changed() is not called.
  if (!pendingAction_) return;
  pendingAction_.reset();
  changed();
}

void DashboardController::startNewLayout() {
  isCreatingLayout_ = true;
  changed();
  // Focus waits one turn so the field drawn after the redraw exists, and it is skipped if the form
  // was cancelled first.
  mainLoop_.post([this, alive = std::weak_ptr<int>(lifetime_)] {
    if (alive.lock() && isCreatingLayout_ && callbacks_.focus) {
      callbacks_.focus(DashboardField::newLayoutName);
    }
  });
}

void DashboardController::setNewLayoutName(std::string name) {
  // The name is held in the model's profileName, which is where canSaveNewLayout reads it.
  model_.setProfileName(std::move(name));
}

bool DashboardController::canSaveNewLayout() const {
  const auto& state = model_.state();
  return !state.isBusy && isSaveableLayoutName(state.profileName);
}

void DashboardController::saveNewLayout() {
  // Return in the name field follows the "Save" button: nothing while it is disabled.
  if (!canSaveNewLayout()) return;
  // The form closes right after the save call returns; the outcome arrives through the model's
  // notice.
  model_.saveCurrentLayout();
  isCreatingLayout_ = false;
  changed();
}

void DashboardController::cancelNewLayout() {
  isCreatingLayout_ = false;
  // Cancelling clears the model's name so the next form opens with an empty field.
  model_.setProfileName({});
  changed();
}

}  // namespace stowmere::ui

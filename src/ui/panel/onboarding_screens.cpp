/*
 * Builds the onboarding screens' content from the model state and routes their commands and
 * switches to the panel model. The step header maps welcome, access and preferences to 0 to 2 and
 * fills the bars up to the current step; complete has no header. The access screen lists three
 * setup conditions and offers one action, for the first unmet condition in a fixed order. The
 * preferences screen mirrors four settings as switches, and the last two functions are plain
 * switches onto model calls.
 */
#include "ui/panel/onboarding_screens.h"

#include "model/localization.h"
#include "texts/status_texts.h"

namespace stowmere::ui {
namespace {

bool spaceOrderStable(const AppModelState& state) {
  // Only the stable status counts as met; every other status is treated as unmet.
  return state.spaceOrderSafetyStatus == SpaceOrderSafetyStatus::stable;
}

std::optional<int> stepNumber(StowmereOnboardingStep step) {
  switch (step) {
    case StowmereOnboardingStep::welcome: return 0;
    case StowmereOnboardingStep::access: return 1;
    case StowmereOnboardingStep::preferences: return 2;
    case StowmereOnboardingStep::complete: return std::nullopt;
  }
  // Reached only with a value outside the enum, which then gets no header.
  return std::nullopt;
}

}  // namespace

std::optional<OnboardingStepHeader> onboardingStepHeader(StowmereOnboardingStep step) {
  const auto number = stepNumber(step);
  if (!number) return std::nullopt;
  OnboardingStepHeader header;
  // Bars up to and including the current step are filled: for access (1), bars 0 and 1 are filled
  // and bar 2 is empty.
  for (int bar = 0; bar < 3; ++bar) header.filled[static_cast<std::size_t>(bar)] = bar <= *number;
  // Shown one-based, so access, number 1, reads as step 2 of 3.
  header.label = localized("Step {} of 3", *number + 1);
  header.accessibilityLabel = localized("Setup step {} of 3", *number + 1);
  return header;
}

WelcomeScreen welcomeScreen() {
  return {localized("Your workspace, back in place"),
          localized("Stowmere remembers where your apps belong across displays and Desktops, then "
                    "restores them whenever your setup changes."),
          localized("Set Up Stowmere"), localized("Setup takes about a minute.")};
}

AccessScreen accessScreen(const AppModelState& state) {
  AccessScreen screen;
  screen.title = localized("Three settings make layouts reliable");
  screen.message = localized(
      "Stowmere only asks for the access it needs to place your windows and manage Desktops.");
  // The conditions' titles and state lines are the ones `status` prints, so both say the same.
  const auto conditions = texts::setupConditions(state.accessibilityTrusted, state.separateSpacesEnabled,
                                          spaceOrderStable(state));
  // Symbols are matched to conditions by position, and at() throws if setupConditions returns more
  // than three.
  constexpr std::array<const char*, 3> kSymbols{"macwindow", "rectangle.split.2x1",
                                                "rectangle.3.group"};
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    const auto& condition = conditions[i];
    // The met flag is kept as a field and also chooses the icon and its tint and the status word.
    screen.requirements.push_back({kSymbols.at(i), condition.title, condition.line, condition.met,
                                   condition.met
                                       ? TintedSymbol{"checkmark.circle.fill", Tint::green}
                                       : TintedSymbol{"circle", Tint::secondary},
                                   condition.met ? localized("Ready") : localized("Required")});
  }
  // Checked in order: accessibility, then separate spaces, then space order. With access granted
  // but spaces not separate, for example, the action opens System Settings with the Spaces
  // instruction even if the space order is also unstable.
  if (!state.accessibilityTrusted) {
    screen.action = {"", localized("Allow Window Control"), false,
                     OnboardingCommand::requestAccessibilityAccess};
  } else if (!state.separateSpacesEnabled) {
    screen.action = {localized("In System Settings, open Desktop & Dock, then turn on “Displays "
                               "have separate Spaces.” macOS may ask you to log out once."),
                     localized("Open System Settings"), true,
                     OnboardingCommand::openSystemSettings};
  } else if (!spaceOrderStable(state)) {
    screen.action = {localized("In System Settings, open Desktop & Dock, scroll to Mission "
                               "Control, then turn off “Automatically rearrange Spaces based on "
                               "most recent use.”"),
                     localized("Open System Settings"), true,
                     OnboardingCommand::openSystemSettings};
  } else {
    screen.action = {"", localized("Continue"), false, OnboardingCommand::advance};
  }
  // Check Again appears whenever some condition is unmet; with all three met the action advances
  // and checkAgain stays empty.
  if (screen.action.command != OnboardingCommand::advance)
    screen.checkAgain = localized("Check Again");
  return screen;
}

PreferencesScreen preferencesScreen(const AppModelState& state) {
  PreferencesScreen screen;
  screen.title = localized("Keep Stowmere ready");
  screen.message = localized(
      "Choose what happens in the background. You can change these options anytime from the "
      "Stowmere menu.");
  // Open at Login is on only for the enabled status, so a status that requires approval shows the
  // switch off and adds the approval line.
  screen.rows = {
      {"power", localized("Open at Login"),
       localized("Keep automatic layouts available after restarting your Mac"),
       state.launchAtLoginStatus == LaunchAtLoginStatus::enabled, SetupOption::launchAtLogin},
      {"bolt.fill", localized("Apply layouts automatically"),
       localized("Restore the matching layout when displays change"), state.automationEnabled,
       SetupOption::automation},
      {"moon.zzz.fill", localized("Restore after wake or unlock"),
       localized("Reapply the matching layout when macOS wakes with the same displays"),
       state.restoreAfterWakeEnabled, SetupOption::restoreAfterWake},
      {"bell.fill", localized("Display notifications"),
       localized("Show a short update when a display connects or disconnects"),
       state.notificationsEnabled, SetupOption::notifications},
  };
  if (state.launchAtLoginStatus == LaunchAtLoginStatus::requiresApproval)
    screen.approveLoginItem = localized("Approve Open at Login in System Settings");
  screen.finish = localized("Finish Setup");
  return screen;
}

void runOnboardingCommand(PanelModel& model, OnboardingCommand command) {
  switch (command) {
    case OnboardingCommand::advance: model.advanceOnboarding(); return;
    case OnboardingCommand::requestAccessibilityAccess: model.requestAccessibilityAccess(); return;
    case OnboardingCommand::openSystemSettings: model.openSystemSettings(); return;
    // The same pair as the dashboard's check-again: the setup is read now, then polling restarts.
    case OnboardingCommand::checkAgain:
      model.refreshSetupStatus();
      model.restartSetupPolling();
      return;
    case OnboardingCommand::openLoginItemSettings: model.openLoginItemSettings(); return;
  }
}

void setSetupOption(PanelModel& model, SetupOption option, bool on) {
  switch (option) {
    case SetupOption::launchAtLogin: model.setLaunchAtLoginEnabled(on); return;
    case SetupOption::automation: model.setAutomationEnabled(on); return;
    case SetupOption::restoreAfterWake: model.setRestoreAfterWakeEnabled(on); return;
    case SetupOption::notifications: model.setNotificationsEnabled(on); return;
    // diagnosticsSharing has no row on the preferences screen but is accepted here as well.
    case SetupOption::diagnosticsSharing: model.setDiagnosticsSharingEnabled(on); return;
  }
}

}  // namespace stowmere::ui

#pragma once

// The three setup screens the panel shows until onboarding is complete: welcome, the system
// conditions Stowmere needs, and the background preferences. Functions of the model's state; the
// step logic (when a step may advance, what completing does) is the model's, and the screens
// only ask it to advance.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/model_context.h"
#include "ui/panel/panel_model.h"
#include "ui/panel_style.h"

namespace stowmere::ui {

// The buttons of the setup screens that take no value.
enum class OnboardingCommand {
  advance,  // "Set Up Stowmere", "Continue", "Finish Setup"
  requestAccessibilityAccess,
  openSystemSettings,
  checkAgain,  // re-read the setup and keep polling while it is incomplete
  openLoginItemSettings,
};

// The preferences, as the switches of the setup screens and of settings set them.
enum class SetupOption {
  launchAtLogin,
  automation,
  restoreAfterWake,
  notifications,
  diagnosticsSharing,
};

// "Step 2 of 3" under three bars, the first two filled.
struct OnboardingStepHeader {
  std::array<bool, 3> filled{};
  std::string label;               // "Step 2 of 3"
  std::string accessibilityLabel;  // "Setup step 2 of 3"
  friend bool operator==(const OnboardingStepHeader&, const OnboardingStepHeader&) = default;
};

// Nothing once onboarding is complete.
std::optional<OnboardingStepHeader> onboardingStepHeader(StowmereOnboardingStep step);

struct WelcomeScreen {
  std::string title;     // "Your workspace, back in place"
  std::string message;   // "Stowmere remembers where your apps belong …"
  std::string button;    // "Set Up Stowmere": advances
  std::string footnote;  // "Setup takes about a minute."
  friend bool operator==(const WelcomeScreen&, const WelcomeScreen&) = default;
};

WelcomeScreen welcomeScreen();

struct AccessRequirement {
  std::string symbol;  // "macwindow"
  std::string title;   // "Move and resize windows"
  std::string stateLine;
  bool met = false;
  TintedSymbol stateIcon;               // "checkmark.circle.fill" green, or "circle" secondary
  std::string stateAccessibilityLabel;  // "Ready" / "Required"
  friend bool operator==(const AccessRequirement&, const AccessRequirement&) = default;
};

// What the access screen asks the user to do next: for the first unmet condition its button
// (with guidance for the settings the user changes by hand), or "Continue" when all are met.
struct AccessAction {
  std::string guidance;  // empty when none
  std::string button;
  bool isLarge = false;
  OnboardingCommand command = OnboardingCommand::advance;
  friend bool operator==(const AccessAction&, const AccessAction&) = default;
};

struct AccessScreen {
  std::string title;    // "Three settings make layouts reliable"
  std::string message;  // "Stowmere only asks for the access it needs …"
  std::vector<AccessRequirement> requirements;
  AccessAction action;
  std::optional<std::string> checkAgain;  // "Check Again", while a condition is unmet
  friend bool operator==(const AccessScreen&, const AccessScreen&) = default;
};

AccessScreen accessScreen(const AppModelState& state);

struct PreferenceRow {
  std::string symbol;  // "power"
  std::string title;   // "Open at Login", also the switch's accessibility label
  std::string explanation;
  bool isOn = false;
  SetupOption option = SetupOption::launchAtLogin;
  friend bool operator==(const PreferenceRow&, const PreferenceRow&) = default;
};

struct PreferencesScreen {
  std::string title;    // "Keep Stowmere ready"
  std::string message;  // "Choose what happens in the background. …"
  std::vector<PreferenceRow> rows;
  // "Approve Open at Login in System Settings", while the login item awaits approval.
  std::optional<std::string> approveLoginItem;
  std::string finish;  // "Finish Setup": advances
  friend bool operator==(const PreferencesScreen&, const PreferencesScreen&) = default;
};

PreferencesScreen preferencesScreen(const AppModelState& state);

// Runs the setup screens' buttons and switches on the model.
void runOnboardingCommand(PanelModel& model, OnboardingCommand command);
void setSetupOption(PanelModel& model, SetupOption option, bool on);

}  // namespace stowmere::ui

/*
 * Implements PanelModel with no real backend behind it. The query methods answer from the public
 * modelState and tracker fields. Each command only appends a text line to calls, and the on/off
 * setters share one formatter. setProfileName is the only command that also changes state, so a
 * later saveCurrentLayout line names the profile that was just set. layoutOn builds profiles that
 * hold nothing but one display entry per uuid given.
 */
#pragma once

// The model as the panel's tests need it: a state and an applied-layout record the test sets, and
// every command recorded as a line ("rename Work → Home") in the order called.

#include <string>
#include <vector>

#include "ui/panel/panel_model.h"

namespace stowmere::ui::testing {

class FakePanelModel final : public PanelModel {
 public:
  AppModelState modelState;
  AppliedProfileTracker tracker;
  std::vector<std::string> calls;

  // The model starts with onboarding complete, so panels under test are past onboarding unless a
  // test moves the step back.
  FakePanelModel() { modelState.onboardingStep = StowmereOnboardingStep::complete; }

  const AppModelState& state() const override { return modelState; }
  const AppliedProfileTracker& appliedProfileTracker() const override { return tracker; }
  // Lookup order is the saved name, then the connected display's name for the uuid, then "Display
  // " plus the number. For example, an unknown uuid with number 2 gives "Display 2".
  std::string displayName(const std::string& uuid, const std::optional<std::string>& savedName,
                          std::int64_t number) const override {
    if (savedName) return *savedName;
    const auto connected = modelState.connectedDisplayNamesByUUID.find(uuid);
    if (connected != modelState.connectedDisplayNamesByUUID.end()) return connected->second;
    return "Display " + std::to_string(number);
  }

  void refresh() override { calls.push_back("refresh"); }
  void refreshSetupStatus() override { calls.push_back("refreshSetupStatus"); }
  void restartSetupPolling() override { calls.push_back("restartSetupPolling"); }
  void setAutomationEnabled(bool on) override { switched("setAutomationEnabled", on); }
  void requestAccessibilityAccess() override { calls.push_back("requestAccessibilityAccess"); }
  void openSystemSettings() override { calls.push_back("openSystemSettings"); }
  void advanceOnboarding() override { calls.push_back("advanceOnboarding"); }
  void setLaunchAtLoginEnabled(bool on) override { switched("setLaunchAtLoginEnabled", on); }
  void openLoginItemSettings() override { calls.push_back("openLoginItemSettings"); }
  void setRestoreAfterWakeEnabled(bool on) override { switched("setRestoreAfterWakeEnabled", on); }
  void setNotificationsEnabled(bool on) override { switched("setNotificationsEnabled", on); }
  void setDiagnosticsSharingEnabled(bool on) override {
    switched("setDiagnosticsSharingEnabled", on);
  }
  void setProfileName(std::string name) override {
    // The name is stored before logging because saveCurrentLayout logs the current
    // modelState.profileName. Without this, a save after a rename would log the old name.
    modelState.profileName = name;
    calls.push_back("setProfileName " + name);
  }
  void saveCurrentLayout() override { calls.push_back("save " + modelState.profileName); }
  void applyProfile(StowmereProfile profile) override { calls.push_back("apply " + profile.name); }
  void updateProfile(StowmereProfile profile) override {
    calls.push_back("update " + profile.name);
  }
  void renameProfile(StowmereProfile profile, const std::string& newName) override {
    calls.push_back("rename " + profile.name + " → " + newName);
  }
  void deleteProfile(StowmereProfile profile) override {
    calls.push_back("delete " + profile.name);
  }
  void recoverPreviousVersion(StowmereProfile profile) override {
    calls.push_back("recover " + profile.name);
  }
  void setAutomaticApply(StowmereProfile profile, bool on) override {
    calls.push_back("automatic " + profile.name + (on ? " on" : " off"));
  }
  void undoLastLayout() override { calls.push_back("undo"); }
  void dismissNotice() override { calls.push_back("dismissNotice"); }

 private:
  // The on/off setters all go through here, so their lines read alike, e.g.
  // "setNotificationsEnabled off".
  void switched(const char* command, bool on) {
    calls.push_back(std::string(command) + (on ? " on" : " off"));
  }
};

// A layout named `name` on these displays.
inline StowmereProfile layoutOn(std::string name, const std::vector<std::string>& displays) {
  StowmereProfile profile;
  profile.name = std::move(name);
  // Each uuid becomes one entry of {uuid, 1, uuid, nullopt}. The profile's other fields keep their
  // defaults.
  for (const auto& uuid : displays) profile.displayLayouts.push_back({uuid, 1, uuid, std::nullopt});
  return profile;
}

}  // namespace stowmere::ui::testing

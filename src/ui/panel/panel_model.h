#pragma once

// What the panel reads from the application model and the commands it calls, as one port: the
// panel's controllers are written against it, `AppModelPanel` answers it from the `AppModel`, and
// tests answer it from a state they set and record the commands.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/app_model.h"

namespace stowmere::ui {

class PanelModel {
 public:
  virtual ~PanelModel() = default;

  virtual const AppModelState& state() const = 0;
  // Which layout the windows were last put in, and for which displays.
  virtual const AppliedProfileTracker& appliedProfileTracker() const = 0;
  // The saved name, else the connected screen's name, else "Display N".
  virtual std::string displayName(const std::string& uuid,
                                  const std::optional<std::string>& savedName,
                                  std::int64_t number) const = 0;

  virtual void refresh() = 0;
  virtual void refreshSetupStatus() = 0;
  // Re-reads the setup now and keeps polling while it is incomplete.
  virtual void restartSetupPolling() = 0;
  virtual void setAutomationEnabled(bool on) = 0;
  virtual void requestAccessibilityAccess() = 0;
  virtual void openSystemSettings() = 0;
  // Onboarding and the settings' switches.
  virtual void advanceOnboarding() = 0;
  virtual void setLaunchAtLoginEnabled(bool on) = 0;
  virtual void openLoginItemSettings() = 0;
  virtual void setRestoreAfterWakeEnabled(bool on) = 0;
  virtual void setNotificationsEnabled(bool on) = 0;
  virtual void setDiagnosticsSharingEnabled(bool on) = 0;

  virtual void setProfileName(std::string name) = 0;
  virtual void saveCurrentLayout() = 0;
  virtual void applyProfile(StowmereProfile profile) = 0;
  virtual void updateProfile(StowmereProfile profile) = 0;
  virtual void renameProfile(StowmereProfile profile, const std::string& newName) = 0;
  virtual void deleteProfile(StowmereProfile profile) = 0;
  virtual void recoverPreviousVersion(StowmereProfile profile) = 0;
  virtual void setAutomaticApply(StowmereProfile profile, bool on) = 0;
  virtual void undoLastLayout() = 0;
  virtual void dismissNotice() = 0;
};

// The port over the application's model.
class AppModelPanel final : public PanelModel {
 public:
  explicit AppModelPanel(AppModel& model) : model_(model) {}

  const AppModelState& state() const override { return model_.state(); }
  const AppliedProfileTracker& appliedProfileTracker() const override {
    return model_.appliedProfileTracker();
  }
  std::string displayName(const std::string& uuid, const std::optional<std::string>& savedName,
                          std::int64_t number) const override {
    return model_.displayName(uuid, savedName, number);
  }
  void refresh() override { model_.refresh(); }
  void refreshSetupStatus() override { model_.refreshSetupStatus(); }
  void restartSetupPolling() override { model_.restartSetupPolling(); }
  void setAutomationEnabled(bool on) override { model_.setAutomationEnabled(on); }
  void requestAccessibilityAccess() override { model_.requestAccessibilityAccess(); }
  void openSystemSettings() override { model_.openSystemSettings(); }
  void advanceOnboarding() override { model_.advanceOnboarding(); }
  void setLaunchAtLoginEnabled(bool on) override { model_.setLaunchAtLoginEnabled(on); }
  void openLoginItemSettings() override { model_.openLoginItemSettings(); }
  void setRestoreAfterWakeEnabled(bool on) override { model_.setRestoreAfterWakeEnabled(on); }
  void setNotificationsEnabled(bool on) override { model_.setNotificationsEnabled(on); }
  void setDiagnosticsSharingEnabled(bool on) override { model_.setDiagnosticsSharingEnabled(on); }
  void setProfileName(std::string name) override { model_.setProfileName(std::move(name)); }
  void saveCurrentLayout() override { model_.saveCurrentLayout(); }
  void applyProfile(StowmereProfile profile) override { model_.applyProfile(std::move(profile)); }
  void updateProfile(StowmereProfile profile) override { model_.updateProfile(std::move(profile)); }
  void renameProfile(StowmereProfile profile, const std::string& newName) override {
    model_.renameProfile(std::move(profile), newName);
  }
  void deleteProfile(StowmereProfile profile) override { model_.deleteProfile(std::move(profile)); }
  void recoverPreviousVersion(StowmereProfile profile) override {
    model_.recoverPreviousVersion(std::move(profile));
  }
  void setAutomaticApply(StowmereProfile profile, bool on) override {
    model_.setAutomaticApply(std::move(profile), on);
  }
  void undoLastLayout() override { model_.undoLastLayout(); }
  void dismissNotice() override { model_.dismissNotice(); }

 private:
  AppModel& model_;
};

}  // namespace stowmere::ui

#pragma once

// The layout commands that keep the stored layouts: save the current windows as a new layout,
// update one from the current windows, rename, delete, recover the previous version, and mark a
// layout for automatic apply. Each completes with its outcome (command_outcome.h).

#include <optional>
#include <string>
#include <string_view>

#include "app/automatic_apply.h"
#include "app/model_context.h"
#include "app/setup_controller.h"
#include "app/telemetry_observer.h"

namespace stowmere {

class LayoutLibrary {
 public:
  LayoutLibrary(ModelContext& context, TelemetryObserver& telemetry, SetupController& setup,
                AutomaticApplyController& checks);

  void setProfileName(std::string name);
  void saveCurrentLayout(CommandCompletion done);
  void updateProfile(StowmereProfile profile, CommandCompletion done);
  void renameProfile(StowmereProfile profile, const std::string& newName, CommandCompletion done);
  void deleteProfile(StowmereProfile profile, CommandCompletion done);
  void recoverPreviousVersion(StowmereProfile profile, CommandCompletion done);
  void setAutomaticApply(StowmereProfile profile, bool on, CommandCompletion done);

 private:
  // Runs one call of the store. On failure: a failure notice with the error's text, a report to
  // telemetry when `operation` names one, and that notice; nothing when the call succeeded.
  template <typename Call>
  std::optional<UserNotice> storeCall(std::optional<std::string_view> operation, Call call);
  // Starts a save or an update: checks that one may run now and shows the model busy. False when
  // it may not run; `done` then has its outcome (a notice may say why).
  bool beginCapture(const std::string& busyLabel, const CommandCompletion& done);
  // Ends a save or an update on the main loop: clears the busy state and, when the capture or the
  // store failed, shows and reports why: that notice; nothing when the layout was stored.
  std::optional<UserNotice> finishCapture(const std::exception_ptr& error,
                                          std::string_view operation);

  ModelContext& context_;
  TelemetryObserver& telemetry_;
  SetupController& setup_;
  AutomaticApplyController& checks_;
};

}  // namespace stowmere

/*
 * Holds the helpers the controllers share: `describeFailure` turns any exception pointer into user
 * text, and two fixed messages are defined here. `ModelContext` keeps the applied-layout
 * bookkeeping and a lifetime wrapper. `recordApplied` and `forgetApplied` copy the tracker's name
 * into `state.appliedProfileName` after each change, so the two never differ.
 */
#include "app/model_context.h"

#include "model/errors.h"
#include "model/localization.h"

namespace stowmere {

std::string describeFailure(const std::exception_ptr& error) {
  // `Failure` is caught before `std::exception`, so its own description wins when an error is
  // both; anything else gets the generic text.
  try {
    std::rethrow_exception(error);
  } catch (const Failure& failure) {
    return failure.errorDescription();
  } catch (const std::exception& other) {
    return other.what();
  } catch (...) {
    return localized("An unknown error occurred.");
  }
}

std::string windowsUnmanageableMessage() {
  return localized(
      "Stowmere can’t manage windows right now. Quit and reopen the app, then try again.");
}

std::string nothingToUndoMessage() { return localized("There’s nothing to undo."); }

ModelContext::ModelContext(const AppModelCollaborators& collaborators) : services(collaborators) {}

void ModelContext::recordApplied(const StowmereProfile& profile) {
  appliedProfileTracker.record(profile.name, profile.displayUUIDs());
  state.appliedProfileName = appliedProfileTracker.profileName;
}

void ModelContext::forgetApplied(const StowmereProfile* profile) {
  if (profile != nullptr) {
    appliedProfileTracker.forget(*profile);
  } else {
    appliedProfileTracker.reset();
  }
  state.appliedProfileName = appliedProfileTracker.profileName;
}

std::function<void()> ModelContext::whileAlive(std::function<void()> task) const {
  // Only a weak pointer is captured, so a pending task doesn't keep the model alive; once
  // `lifetime_` is destroyed the lock fails and the task is skipped.
  return [alive = std::weak_ptr<int>(lifetime_), task = std::move(task)] {
    if (alive.lock()) task();
  };
}

}  // namespace stowmere

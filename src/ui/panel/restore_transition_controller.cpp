/*
 * Runs one layout-apply overlay at a time on the main loop. `begin` builds a fresh state and
 * token, schedules the status reveal and (unless shown at once) the delayed opening of panels, and
 * publishes the state; `finish` and `cancel` retire that state and then either close the panels at
 * once or fade them out. Every scheduled task holds a weak pointer to `lifetime_`, so it does
 * nothing once the controller is gone. The show and status tasks also compare their token with
 * `activeToken_`, so work queued for an earlier transition never touches a later one. Shown panels
 * live in `panels_` and fading ones in `fadingPanels_`, so the destructor can close both.
 */
#include "ui/panel/restore_transition_controller.h"

#include <algorithm>
#include <utility>

#include "model/localization.h"

namespace stowmere::ui {

std::string RestoreTransitionState::headline() const {
  return isComplete ? localized("Layout ready") : title;
}

// With reduce motion the duration is zero, which `fadePanelsOut` treats as "close now" rather than
// scheduling a close.
Duration overlayFadeInDuration(bool reduceMotion) {
  return reduceMotion ? Duration::zero() : std::chrono::milliseconds(160);
}

Duration overlayFadeOutDuration(bool reduceMotion) {
  return reduceMotion ? Duration::zero() : std::chrono::milliseconds(180);
}

RestoreTransitionController::RestoreTransitionController(RestoreOverlayPresenting& overlay,
                                                         Scheduler& mainLoop)
    : overlay_(overlay), mainLoop_(mainLoop) {}

// The fade-out tasks are not kept in a handle, so the panels they would close are closed here
// instead; when those tasks later run, the expired `lifetime_` makes them return.
RestoreTransitionController::~RestoreTransitionController() {
  pendingTask_.cancel();
  dismissalTask_.cancel();
  statusRevealTask_.cancel();
  takePanelsDownAtOnce();
  for (const auto id : fadingPanels_) overlay_.closePanel(id);
}

void RestoreTransitionController::begin(const std::string& name, bool showImmediately,
                                        CancelAction cancel) {
  // The old transition is torn down before the new token exists: its queued show is cancelled and
  // its state is published once as incomplete. Its panels close without fading.
  pendingTask_.cancel();
  retireState(false);
  takePanelsDownAtOnce();
  dismissalTask_.cancel();

  // A new token for each transition. A task capturing an older token finds `activeToken_` changed,
  // or reset by `finish` or `cancel`, and does nothing.
  const Uuid token = Uuid::random();
  activeToken_ = token;
  state_ = RestoreTransitionState{false,
                                  false,
                                  localized("Preparing your layout…"),
                                  localized("Applying “{}”…", name),
                                  localized("Applying layout"),
                                  localized("Cancel")};
  // Only transitions that last show the status line.
  statusRevealTask_ = mainLoop_.postAfter(kOverlayStatusRevealDelay,
                                          [this, alive = std::weak_ptr<int>(lifetime_), token] {
                                            // For example, if `finish` runs at 1.2 s,
                                            // `retireState` cancels this task; even if it still
                                            // fires, the token check stops it from showing a
                                            // status line on a finished card.
                                            if (!alive.lock() || activeToken_ != token || !state_)
                                              return;
                                            state_->showsStatus = true;
                                            publishState();
                                          });
  cancelAction_ = std::move(cancel);
  // From here, Escape and screen changes count until `finish` or `cancel`.
  monitoring_ = true;
  publishState();

  if (showImmediately) {
    showPanels(token);
  } else {
    // If `finish` comes within 0.45 s, it cancels this task and clears the token, so the panels
    // never appear.
    pendingTask_ = mainLoop_.postAfter(kOverlayShowDelay,
                                       [this, alive = std::weak_ptr<int>(lifetime_), token] {
                                         if (alive.lock()) showPanels(token);
                                       });
  }
}

void RestoreTransitionController::setStatus(const std::string& text) {
  // Outside a transition there is no state, and the text is dropped.
  if (!state_) return;
  state_->status = text;
  publishState();
}

void RestoreTransitionController::finish(bool succeeded, bool immediately) {
  // The card is marked complete only when the panels will stay up for the dismissal delay; on
  // failure or an immediate finish it is published as incomplete.
  activeToken_.reset();
  retireState(succeeded && !immediately);
  cancelAction_ = nullptr;
  endMonitoring();
  pendingTask_.cancel();  // an overlay not yet visible never becomes visible

  if (immediately) {
    dismissalTask_.cancel();
    takePanelsDownAtOnce();
    return;
  }
  // Finished before the panels appeared: there is nothing to fade and no dismissal is scheduled.
  if (panels_.empty()) return;
  // Clicks pass through during the 0.22 s "Layout ready" pause and the fade, so the user can use
  // the windows at once.
  for (const auto& panel : panels_) overlay_.passClicksThrough(panel.id);
  if (succeeded) {
    // "Layout ready" stays a moment before the panels fade.
    dismissalTask_ =
        mainLoop_.postAfter(kOverlayDismissalDelay, [this, alive = std::weak_ptr<int>(lifetime_)] {
          if (alive.lock()) fadePanelsOut();
        });
  } else {
    fadePanelsOut();
  }
}

void RestoreTransitionController::cancel() {
  if (!cancelAction_) return;  // a second Escape or click finds nothing to cancel
  // The action is taken out before anything else, so a repeated cancel returns early. It runs
  // last, after the controller has left the transition, so a `finish` it triggers finds no state
  // and no panels.
  const auto action = std::exchange(cancelAction_, nullptr);
  activeToken_.reset();
  retireState(false);
  pendingTask_.cancel();
  dismissalTask_.cancel();
  endMonitoring();
  fadePanelsOut();
  action();
}

bool RestoreTransitionController::escapePressed(std::int64_t eventMarker) {
  // Returning false lets the window side pass the key on.
  if (!monitoring_ || !cancelAction_) return false;
  // The application's own keystrokes (while it drives the system's controls) are not the user's.
  if (eventMarker == kSynthesizedKeyEventMarker) return false;
  cancel();
  return true;
}

void RestoreTransitionController::screensChanged() {
  // Panels are matched to screens by display ID. With panels on displays 1 and 2 and screens now 2
  // and 3, panel 2 is moved, panel 1 is closed and a new panel for 3 fades in. `panels_` is
  // rebuilt with kept panels in screen order and new ones after them.
  if (!monitoring_ || panels_.empty()) return;
  const Duration fadeIn = overlayFadeInDuration(overlay_.reduceMotion());
  std::vector<Panel> remaining = std::move(panels_);
  panels_.clear();
  std::vector<OverlayScreen> added;
  for (const auto& screen : overlay_.screens()) {
    const auto kept = std::find_if(remaining.begin(), remaining.end(), [&](const Panel& panel) {
      return panel.displayID == screen.displayID;
    });
    if (kept == remaining.end()) {
      added.push_back(screen);
      continue;
    }
    overlay_.movePanel(kept->id, screen.frame);
    panels_.push_back(*kept);
    remaining.erase(kept);
  }
  for (const auto& gone : remaining) overlay_.closePanel(gone.id);
  for (const auto& screen : added) panels_.push_back(openPanel(screen, fadeIn));
}

void RestoreTransitionController::showPanels(const Uuid& token) {
  // A stale token or panels already on screen means there is nothing to open.
  if (activeToken_ != token || !panels_.empty()) return;
  const Duration fadeIn = overlayFadeInDuration(overlay_.reduceMotion());
  for (const auto& screen : overlay_.screens()) panels_.push_back(openPanel(screen, fadeIn));
}

RestoreTransitionController::Panel RestoreTransitionController::openPanel(
    const OverlayScreen& screen, Duration fadeIn) {
  // IDs count up from 1 and are never reused by this controller. The panel opens fully transparent
  // and fades to opaque.
  const Panel panel{nextPanelID_++, screen.displayID};
  overlay_.openPanel(panel.id, screen);
  overlay_.fadePanel(panel.id, 1, fadeIn);
  return panel;
}

void RestoreTransitionController::takePanelsDownAtOnce() {
  for (const auto& panel : panels_) overlay_.closePanel(panel.id);
  panels_.clear();
}

void RestoreTransitionController::fadePanelsOut() {
  // `panels_` is emptied at once, so a later `finish` or `screensChanged` leaves fading panels
  // alone.
  const auto fading = std::exchange(panels_, {});
  if (fading.empty()) return;
  const Duration fadeOut = overlayFadeOutDuration(overlay_.reduceMotion());
  std::vector<OverlayPanelID> ids;
  for (const auto& panel : fading) {
    overlay_.fadePanel(panel.id, 0, fadeOut);
    ids.push_back(panel.id);
  }
  if (fadeOut == Duration::zero()) {
    for (const auto id : ids) overlay_.closePanel(id);
    return;
  }
  fadingPanels_.insert(fadingPanels_.end(), ids.begin(), ids.end());
  // This task is not kept in a handle; it removes each ID from `fadingPanels_` as it closes that
  // panel.
  mainLoop_.postAfter(fadeOut, [this, alive = std::weak_ptr<int>(lifetime_), ids] {
    if (!alive.lock()) return;
    for (const auto id : ids) {
      overlay_.closePanel(id);
      std::erase(fadingPanels_, id);
    }
  });
}

void RestoreTransitionController::endMonitoring() { monitoring_ = false; }

void RestoreTransitionController::retireState(bool isComplete) {
  // Cancelled first, so a late status line never appears on the last card. The state is then
  // reset, which turns `setStatus` and `publishState` into no-ops until the next `begin`.
  statusRevealTask_.cancel();
  if (!state_) return;
  state_->showsStatus = false;
  state_->isComplete = isComplete;
  publishState();  // the panels still on screen show it until they are gone
  state_.reset();
}

void RestoreTransitionController::publishState() {
  if (state_) overlay_.showState(*state_);
}

}  // namespace stowmere::ui

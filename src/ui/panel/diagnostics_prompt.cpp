/*
 * Builds the diagnostics prompt's localized texts, runs the prompt window's show, answer and close
 * cycle, and decides after a quiet period whether the prompt belongs on screen. On each model
 * change the observation reads the state, skips a repeat of the last one and restarts a single
 * delayed task, so only a state that held for kQuietTime reaches decide. decide then shows the
 * prompt with record_ as its handler, or closes it.
 */
#include "ui/panel/diagnostics_prompt.h"

#include "model/localization.h"

namespace stowmere::ui {

DiagnosticsPromptTexts diagnosticsPromptTexts() {
  return {
      localized("Stowmere"),
      localized("Help improve Stowmere"),
      localized("Share limited usage and error reports with PostHog’s EU service to help make "
                "Stowmere more reliable. Window titles and folder paths are never included."),
      localized("It’s optional. You can change your choice anytime in Settings → Privacy & "
                "Support."),
      localized("Privacy Policy"),
      "/privacy/",
      localized("Not now"),
      localized("Share diagnostics"),
  };
}

void DiagnosticsPromptController::show(ChoiceHandler onChoice) {
  // A second show while shown keeps the first handler and does not reopen the window.
  if (shown_) return;
  onChoice_ = std::move(onChoice);
  shown_ = true;
  window_.open();
}

void DiagnosticsPromptController::close() {
  // The handler is dropped even when nothing is shown, so a later choose finds nothing to call.
  onChoice_ = nullptr;
  if (!shown_) return;
  shown_ = false;
  window_.close();
}

void DiagnosticsPromptController::choose(bool share) {
  // Taken first: the window is gone, and a second answer finds no handler, before this one is
  // handed on (which may store it and so close the prompt again).
  auto handler = std::move(onChoice_);
  close();
  if (handler) handler(share);
}

void DiagnosticsPromptController::keyPressed(Key key) {
  // Only Escape while shown answers; Return reaches no branch.
  if (key == Key::escape && shown_) choose(false);
}

bool DiagnosticsPromptController::shouldClose() {
  choose(false);
  return false;
}

DiagnosticsPromptObservation::DiagnosticsPromptObservation(
    Scheduler& mainLoop, std::function<std::optional<DiagnosticsPromptState>()> read,
    DiagnosticsPromptController& prompt, std::function<void(bool share)> record)
    : mainLoop_(mainLoop), read_(std::move(read)), prompt_(prompt), record_(std::move(record)) {}

void DiagnosticsPromptObservation::modelChanged() {
  if (cancelled_) return;
  // A missing reading counts as an answer already stored; decide rereads first and does nothing
  // while the model is gone.
  const auto state = read_().value_or(DiagnosticsPromptState{true, false});
  if (last_ == state) return;
  last_ = state;
  // The previous timer is cancelled, so only the latest distinct state is decided on.
  pending_.cancel();
  pending_ = mainLoop_.postAfter(kQuietTime, [this, state] { decide(state); });
}

void DiagnosticsPromptObservation::cancel() {
  cancelled_ = true;
  pending_.cancel();
}

void DiagnosticsPromptObservation::decide(const DiagnosticsPromptState& state) {
  if (cancelled_ || !read_()) return;
  if (state.hasChoice) {
    prompt_.close();
  } else if (state.shouldAsk && !prompt_.isShown()) {
    prompt_.show(record_);
  }
}

}  // namespace stowmere::ui

#include "agent/agent_shutdown.h"

#include <csignal>

namespace stowmere::agent {

AgentShutdown::AgentShutdown(MainLoop& loop, AppModel& model, std::function<void()> stopping,
                             std::function<void()> end)
    : model_(model), stopping_(std::move(stopping)), end_(std::move(end)) {
  loop.watchSignals({SIGINT, SIGTERM}, [this](int) { requestStop(); });
}

void AgentShutdown::requestStop() {
  if (!requested_ && stopping_) stopping_();
  // A second request while an apply winds down ends at once; the background runner still waits
  // for the cancelled apply when the application ends.
  if (requested_ || !model_.state().isBusy) {
    end_();
    return;
  }
  requested_ = true;
  if (const auto token = model_.activeRestoreCancellation()) model_.cancelActiveRestore(token);
  waiting_ = true;  // modelChanged ends it once the model is idle
}

void AgentShutdown::modelChanged() {
  if (waiting_ && !model_.state().isBusy) {
    waiting_ = false;
    end_();
  }
}

}  // namespace stowmere::agent

#include "automation/stable_display_topology.h"

#include <optional>

#include "model/localization.h"

namespace stowmere {
namespace {

constexpr const char* kTimedOutMessage =
    "Waiting for the display connection to finish. Stowmere will try again shortly.";
constexpr const char* kCancelledMessage = "The display check was superseded by a newer change.";

// What one wait carries from sample to sample; the posted tasks share it, so it lives exactly
// as long as the wait does.
struct StabilizationState {
  Scheduler& mainLoop;
  Clock& clock;
  TopologyReader read;
  StillCurrent stillCurrent;
  std::function<void(Outcome<DisplayTopologyReading>)> done;
  StabilizationTiming timing;
  MonotonicTime deadline;
  TaskHandle handle;
  std::optional<DisplayTopologyReading> previous;
  int equalCount = 0;
};

template <typename Error>
void fail(StabilizationState& state, Error error) {
  state.done(Outcome<DisplayTopologyReading>::failure(std::make_exception_ptr(std::move(error))));
}

std::optional<DisplayTopologyReading> validReading(StabilizationState& state) {
  try {
    auto reading = state.read();
    if (isValidTopologyReading(reading)) return reading;
  } catch (...) {
    // A reading that fails is as good as an invalid one: the displays are still settling.
  }
  return std::nullopt;
}

void sample(const std::shared_ptr<StabilizationState>& state) {
  if (!(state->clock.now() < state->deadline)) {
    return fail(*state, DisplayTopologyStabilizationError());
  }
  if (state->handle.isCancelled() || (state->stillCurrent && !state->stillCurrent())) {
    return fail(*state, DisplayTopologyWaitCancelled());
  }
  if (auto reading = validReading(*state)) {
    if (state->previous && *state->previous == *reading) {
      if (++state->equalCount >= state->timing.equalReadings) {
        return state->done(Outcome<DisplayTopologyReading>::of(std::move(*reading)));
      }
    } else {
      state->previous = std::move(reading);
      state->equalCount = 1;
    }
  } else {
    state->previous.reset();
    state->equalCount = 0;
  }
  state->mainLoop.postAfter(state->timing.sampleInterval, [state] { sample(state); });
}

}  // namespace

DisplayTopologyStabilizationError::DisplayTopologyStabilizationError(Case errorCase)
    : case_(errorCase) {
  setEnglishText(kTimedOutMessage);
}

std::string DisplayTopologyStabilizationError::errorDescription() const {
  return localized(kTimedOutMessage);
}

DisplayTopologyWaitCancelled::DisplayTopologyWaitCancelled() { setEnglishText(kCancelledMessage); }

std::string DisplayTopologyWaitCancelled::errorDescription() const {
  return localized(kCancelledMessage);
}

TaskHandle waitForStableDisplayTopology(Scheduler& mainLoop, Clock& clock, TopologyReader read,
                                        StillCurrent stillCurrent,
                                        std::function<void(Outcome<DisplayTopologyReading>)> done,
                                        StabilizationTiming timing) {
  // The samples are never cancelled through the scheduler: the wait must still end with a
  // result, so a cancelled handle is noticed by the next sample instead.
  TaskHandle handle(std::make_shared<std::atomic<bool>>(false));
  auto state = std::make_shared<StabilizationState>(
      StabilizationState{mainLoop, clock, std::move(read), std::move(stillCurrent), std::move(done),
                         timing, clock.now() + timing.timeout, handle, std::nullopt, 0});
  mainLoop.post([state] { sample(state); });
  return handle;
}

}  // namespace stowmere

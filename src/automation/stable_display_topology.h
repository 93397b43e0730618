#pragma once

// Waits until the display topology has settled: samples it on the main loop until three valid
// readings in a row, `sampleInterval` apart, are equal, or fails once `timeout` has passed.
// Docks and monitors report displays, Desktops and scales one after another for a while after
// they are connected; acting on a half-made picture would put windows on the wrong display.

#include <chrono>
#include <functional>
#include <memory>

#include "automation/display_topology.h"
#include "model/errors.h"
#include "platform/background_runner.h"
#include "platform/clock.h"
#include "platform/scheduler.h"

namespace stowmere {

// The topology did not settle before the deadline.
class DisplayTopologyStabilizationError final : public Failure {
 public:
  enum class Case { timedOut };
  explicit DisplayTopologyStabilizationError(Case errorCase = Case::timedOut);
  Case errorCase() const { return case_; }
  // "Waiting for the display connection to finish. Stowmere will try again shortly."
  std::string errorDescription() const override;

 private:
  Case case_;
};

// The wait was ended before a result: a newer change made it stale, or it was cancelled.
class DisplayTopologyWaitCancelled final : public Failure {
 public:
  DisplayTopologyWaitCancelled();
  std::string errorDescription() const override;
};

struct StabilizationTiming {
  Duration timeout = std::chrono::seconds(8);
  Duration sampleInterval = std::chrono::milliseconds(220);
  int equalReadings = 3;
};

// Reads the topology now; throws what the window system throws.
using TopologyReader = std::function<DisplayTopologyReading()>;
// False once the wait's result would be stale (the model's topology generation moved on).
using StillCurrent = std::function<bool()>;

// Starts the wait: the first reading is taken on the main loop's next turn, the next ones
// `sampleInterval` apart, and `done` is called exactly once, on the main loop and never from
// within this call, with the stable reading or the failure (DisplayTopologyStabilizationError,
// DisplayTopologyWaitCancelled). A failed reading counts as invalid. Cancelling the returned
// handle ends the wait at its next sample with DisplayTopologyWaitCancelled.
TaskHandle waitForStableDisplayTopology(Scheduler& mainLoop, Clock& clock, TopologyReader read,
                                        StillCurrent stillCurrent,
                                        std::function<void(Outcome<DisplayTopologyReading>)> done,
                                        StabilizationTiming timing = {});

}  // namespace stowmere

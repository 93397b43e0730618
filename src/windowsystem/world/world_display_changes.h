#pragma once

// Display changes of a World: the "displays-changed" events it records when a display is
// connected or disconnected, picked up by looking at the world on the main loop at a short
// interval (another process may change a simulated desktop at any time).

#include <cstdint>
#include <functional>

#include "platform/scheduler.h"
#include "windowsystem/display_change_notifying.h"
#include "windowsystem/world/world_access.h"

namespace stowmere {

class WorldDisplayChanges final : public DisplayChangeNotifying {
 public:
  static constexpr Duration kPollInterval = std::chrono::milliseconds(250);

  WorldDisplayChanges(WorldAccessing& world, Scheduler& mainLoop)
      : world_(world), mainLoop_(mainLoop) {}
  ~WorldDisplayChanges() override { stop(); }

  void start(std::function<void()> changed) override;
  void stop() override;

 private:
  void poll();

  WorldAccessing& world_;
  Scheduler& mainLoop_;
  std::function<void()> changed_;
  std::int64_t lastSeenSequence_ = 0;
  TaskHandle next_;
};

}  // namespace stowmere

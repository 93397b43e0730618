#pragma once

// The news a World records for monitors: "displays-changed" when a display is plugged in or
// out, "wake" and "unlock" as the system would announce them. Nothing is polled: whoever learns
// that the world may have changed (a watch on the simulated desktop's file, an in-memory world's
// change listener) calls `worldMayHaveChanged` on the main loop, and only events with a sequence
// number beyond the last one seen are news. Changes this process makes itself (the restore
// engine moving windows) cost one read that finds nothing new.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/workspace_events.h"
#include "windowsystem/display_change_notifying.h"
#include "windowsystem/world/world_access.h"

namespace stowmere {

class WorldNotifications final {
 public:
  explicit WorldNotifications(WorldAccessing& world)
      : world_(world), displays_(*this), workspace_(*this) {}
  WorldNotifications(const WorldNotifications&) = delete;
  WorldNotifications& operator=(const WorldNotifications&) = delete;

  // The two ports share one reading of the world's events. What happened before the first of
  // them is started is no news; once both are stopped, starting again begins afresh.
  DisplayChangeNotifying& displayChanges() { return displays_; }
  WorkspaceEventNotifying& workspaceEvents() { return workspace_; }

  // Main loop only. Reads the new events: the display handler is called once for any number of
  // "displays-changed", the workspace handler for each "wake" and "unlock", all in the order they
  // happened. A world that can't be read now keeps its events for the next call.
  void worldMayHaveChanged();

 private:
  // The ports are separate objects because both name their ending `stop()`.
  class Displays final : public DisplayChangeNotifying {
   public:
    explicit Displays(WorldNotifications& owner) : owner_(owner) {}
    void start(std::function<void()> changed) override;
    void stop() override { handler = nullptr; }
    std::function<void()> handler;

   private:
    WorldNotifications& owner_;
  };
  class Workspace final : public WorkspaceEventNotifying {
   public:
    explicit Workspace(WorldNotifications& owner) : owner_(owner) {}
    void start(std::function<void(WorkspaceEvent)> changed) override;
    void stop() override { handler = nullptr; }
    std::function<void(WorkspaceEvent)> handler;

   private:
    WorldNotifications& owner_;
  };

  bool listening() const { return displays_.handler || workspace_.handler; }
  // Called before a port is started: the first start takes the world's latest event as seen.
  void beginListening();

  WorldAccessing& world_;
  Displays displays_;
  Workspace workspace_;
  std::optional<std::int64_t> lastSeen_;  // nothing: not yet read since listening began
};

}  // namespace stowmere

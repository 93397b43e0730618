#pragma once

// The system's news about the user's session: the machine woke from sleep, the session became
// active again (unlocked, switched back to). NSWorkspace's notifications on macOS, logind's
// signals on Linux, recorded events on the simulated desktop.

#include <functional>

namespace stowmere {

enum class WorkspaceEvent { wake, sessionActive };

class WorkspaceEventNotifying {
 public:
  virtual ~WorkspaceEventNotifying() = default;
  // Calls `handler` on the main loop for every event from now on, until `stop`. Starting again
  // replaces the handler.
  virtual void start(std::function<void(WorkspaceEvent)> handler) = 0;
  virtual void stop() = 0;
};

}  // namespace stowmere

#pragma once

#include "platform/macos/notification_observers.h"
#include "platform/workspace_events.h"

namespace stowmere {

// The session's news behind the workspace-events port (Apple only): the workspace's did-wake
// notification is a wake; the workspace's session-did-become-active notification (the user
// switched back to this session) and the distributed screen-unlocked notification (the user
// unlocked the screen) are the session becoming active again. All arrive on the main thread.
class AppKitWorkspaceEvents final : public WorkspaceEventNotifying {
 public:
  void start(std::function<void(WorkspaceEvent)> handler) override;
  void stop() override { observers_.removeAll(); }

 private:
  NotificationObservers observers_;
};

}  // namespace stowmere

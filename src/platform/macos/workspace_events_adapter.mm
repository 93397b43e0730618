// Translation only: which notification is which event. Unlocking the screen is announced only
// through the distributed notification center; the workspace's session notification is posted
// when the user switches back to this session, not when the screen is unlocked.

#include "platform/macos/workspace_events_adapter.h"

#import <AppKit/AppKit.h>

#include "platform/macos/foundation_text.h"

namespace stowmere {

void AppKitWorkspaceEvents::start(std::function<void(WorkspaceEvent)> handler) {
  observers_.removeAll();
  observers_.observe(NotificationCenter::workspace, utf8String(NSWorkspaceDidWakeNotification),
                     [handler] { handler(WorkspaceEvent::wake); });
  observers_.observe(NotificationCenter::workspace,
                     utf8String(NSWorkspaceSessionDidBecomeActiveNotification),
                     [handler] { handler(WorkspaceEvent::sessionActive); });
  observers_.observe(NotificationCenter::distributed, "com.apple.screenIsUnlocked",
                     [handler] { handler(WorkspaceEvent::sessionActive); });
}

}  // namespace stowmere

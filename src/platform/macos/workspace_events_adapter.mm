// Translation only: which notification is which event. Unlocking the screen is announced only
// through the distributed notification center; the workspace's session notification is posted
// when the user switches back to this session, not when the screen is unlocked.

#include "platform/macos/workspace_events_adapter.h"

#import <AppKit/AppKit.h>

#include "platform/macos/notification_observers.h"

namespace stowmere {

AppKitWorkspaceEvents::AppKitWorkspaceEvents()
    : observers_(std::make_unique<NotificationObservers>()) {}

AppKitWorkspaceEvents::~AppKitWorkspaceEvents() = default;

void AppKitWorkspaceEvents::start(std::function<void(WorkspaceEvent)> handler) {
  observers_->removeAll();
  NSNotificationCenter* workspace = NSWorkspace.sharedWorkspace.notificationCenter;
  observers_->observe(workspace, NSWorkspaceDidWakeNotification,
                      [handler] { handler(WorkspaceEvent::wake); });
  observers_->observe(workspace, NSWorkspaceSessionDidBecomeActiveNotification,
                      [handler] { handler(WorkspaceEvent::sessionActive); });
  observers_->observe(NSDistributedNotificationCenter.defaultCenter, @"com.apple.screenIsUnlocked",
                      [handler] { handler(WorkspaceEvent::sessionActive); });
}

void AppKitWorkspaceEvents::stop() { observers_->removeAll(); }

}  // namespace stowmere

// Translation only: one notification, delivered on the main queue.

#include "windowsystem/macos/display_changes_adapter.h"

#include <utility>

#import <AppKit/AppKit.h>

#include "platform/macos/foundation_text.h"

namespace stowmere {

void ScreenParameterChanges::start(std::function<void()> changed) {
  observers_.removeAll();
  observers_.observe(NotificationCenter::application,
                     utf8String(NSApplicationDidChangeScreenParametersNotification),
                     std::move(changed));
}

}  // namespace stowmere

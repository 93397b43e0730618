// Translation only: one notification, delivered on the main queue.

#include "platform/macos/display_changes_adapter.h"

#include <utility>

#import <AppKit/AppKit.h>

#include "platform/macos/notification_observers.h"

namespace stowmere {

ScreenParameterChanges::ScreenParameterChanges()
    : observers_(std::make_unique<NotificationObservers>()) {}

ScreenParameterChanges::~ScreenParameterChanges() = default;

void ScreenParameterChanges::start(std::function<void()> changed) {
  observers_->removeAll();
  observers_->observe(NSNotificationCenter.defaultCenter,
                      NSApplicationDidChangeScreenParametersNotification, std::move(changed));
}

void ScreenParameterChanges::stop() { observers_->removeAll(); }

}  // namespace stowmere

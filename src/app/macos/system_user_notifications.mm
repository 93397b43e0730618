// Translation only: what to post and when is the model's decision.

#include "app/macos/system_user_notifications.h"

#import <Foundation/Foundation.h>
#import <UserNotifications/UserNotifications.h>

// Shows notifications that arrive while the application is frontmost, as banners and in the list.
@interface StowmereNotificationCenterDelegate : NSObject <UNUserNotificationCenterDelegate>
@end

@implementation StowmereNotificationCenterDelegate
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:(void (^)(UNNotificationPresentationOptions))completionHandler {
  completionHandler(UNNotificationPresentationOptionBanner | UNNotificationPresentationOptionList);
}
@end

namespace stowmere {

namespace {
// Every notification of the application groups under this thread, and its identifier starts so.
NSString* const kThread = @"display-topology";
}  // namespace

struct SystemUserNotificationService::Center {
  UNUserNotificationCenter* center = UNUserNotificationCenter.currentNotificationCenter;
  StowmereNotificationCenterDelegate* delegate = [[StowmereNotificationCenterDelegate alloc] init];
};

bool SystemUserNotificationService::isAvailable() {
  return NSBundle.mainBundle.bundleIdentifier != nil;
}

SystemUserNotificationService::SystemUserNotificationService()
    : center_(std::make_unique<Center>()) {
  center_->center.delegate = center_->delegate;
}

SystemUserNotificationService::~SystemUserNotificationService() {
  if (center_->center.delegate == center_->delegate) center_->center.delegate = nil;
}

void SystemUserNotificationService::deliver(const std::string& title, const std::string& body) {
  @autoreleasepool {
    UNMutableNotificationContent* content = [[UNMutableNotificationContent alloc] init];
    content.title = [NSString stringWithUTF8String:title.c_str()] ?: @"";
    content.body = [NSString stringWithUTF8String:body.c_str()] ?: @"";
    content.threadIdentifier = kThread;
    NSString* identifier = [NSString stringWithFormat:@"%@-%@", kThread, NSUUID.UUID.UUIDString];
    UNNotificationRequest* request = [UNNotificationRequest requestWithIdentifier:identifier
                                                                          content:content
                                                                          trigger:nil];
    [center_->center addNotificationRequest:request withCompletionHandler:nil];
  }
}

void SystemUserNotificationService::requestAuthorization() {
  [center_->center requestAuthorizationWithOptions:UNAuthorizationOptionAlert
                                 completionHandler:^(BOOL, NSError*){
                                 }];
}

}  // namespace stowmere

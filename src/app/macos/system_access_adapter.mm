// Translation only: when to ask for trust or open the settings, and what a failure shows, is the
// setup controller's decision.

#include "app/macos/system_access_adapter.h"

#include <ApplicationServices/ApplicationServices.h>
#include <exception>

#import <AppKit/AppKit.h>

#include "platform/macos/cocoa_errors.h"
#include "platform/macos/foundation_text.h"
#include "platform/macos/system_callbacks.h"

namespace stowmere {
namespace {

void finish(const SystemSettingsOpening::Completion& completion, NSError* error) {
  completion(error == nil ? std::exception_ptr() : std::make_exception_ptr(systemError(error)));
}

}  // namespace

bool AXAccessibilityAccess::isProcessTrusted() { return AXIsProcessTrusted(); }

bool AXAccessibilityAccess::requestTrust() {
  @autoreleasepool {
    NSDictionary* options = @{(__bridge NSString*)kAXTrustedCheckOptionPrompt : @YES};
    return AXIsProcessTrustedWithOptions((__bridge CFDictionaryRef)options);
  }
}

bool WorkspaceSystemSettings::openSystemSettings(Completion completion) {
  @autoreleasepool {
    NSWorkspace* workspace = NSWorkspace.sharedWorkspace;
    NSURL* application =
        [workspace URLForApplicationWithBundleIdentifier:nsString(kBundleIdentifier)];
    if (application == nil) return false;
    [workspace openApplicationAtURL:application
                      configuration:[NSWorkspaceOpenConfiguration configuration]
                  completionHandler:^(NSRunningApplication*, NSError* error) {
                    callFromSystem(finish, completion, error);
                  }];
    return true;
  }
}

}  // namespace stowmere

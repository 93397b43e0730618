// Translation only: the bundle identifier of the running application with the process identifier.

#include "platform/macos/application_identifier_adapter.h"

#import <AppKit/AppKit.h>

#include "platform/macos/foundation_text.h"

namespace stowmere {

std::optional<std::string> RunningApplicationIdentifier::bundleIdentifierForProcess(
    std::int32_t processIdentifier) {
  @autoreleasepool {
    NSString* identifier =
        [NSRunningApplication runningApplicationWithProcessIdentifier:processIdentifier]
            .bundleIdentifier;
    if (identifier == nil) return std::nullopt;
    return utf8String(identifier);
  }
}

}  // namespace stowmere

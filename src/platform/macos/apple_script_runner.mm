// The AppleScript runner on macOS: NSAppleScript, with the reply copied into plain values.
// Compiled only on Apple platforms.

#include "platform/macos/apple_script_runner.h"

#import <Foundation/Foundation.h>

namespace stowmere {
namespace {

AppleEventDescriptor copyDescriptor(NSAppleEventDescriptor* descriptor) {
  AppleEventDescriptor copy;
  if (NSString* text = descriptor.stringValue)
    copy.stringValue = std::string(text.UTF8String ?: "");
  copy.int32Value = descriptor.int32Value;  // 0 when it can't be coerced
  const NSInteger count = descriptor.numberOfItems;
  for (NSInteger i = 1; i <= count; ++i) {
    if (NSAppleEventDescriptor* item = [descriptor descriptorAtIndex:i]) {
      copy.items.push_back(copyDescriptor(item));
    }
  }
  return copy;
}

}  // namespace

std::variant<AppleEventDescriptor, AppleScriptFailure> AppleScriptRunner::run(
    const std::string& source) {
  @autoreleasepool {
    NSString* text = [NSString stringWithUTF8String:source.c_str()];
    NSAppleScript* script = text ? [[NSAppleScript alloc] initWithSource:text] : nil;
    if (script == nil)
      return AppleScriptFailure{AppleScriptFailure::Kind::scriptNotCreated, std::nullopt};
    NSDictionary* error = nil;
    NSAppleEventDescriptor* reply = [script executeAndReturnError:&error];
    if (error != nil || reply == nil) {
      AppleScriptFailure failure{AppleScriptFailure::Kind::executionFailed, std::nullopt};
      if (NSNumber* number = error[NSAppleScriptErrorNumber])
        failure.errorNumber = number.longLongValue;
      return failure;
    }
    return copyDescriptor(reply);
  }
}

}  // namespace stowmere

#include "telemetry/macos/bundle_telemetry_settings.h"

#import <Foundation/Foundation.h>

namespace stowmere {

nlohmann::json mainBundleTelemetrySettings() {
  nlohmann::json settings = nlohmann::json::object();
  NSDictionary* info = NSBundle.mainBundle.infoDictionary;
  for (NSString* key in @[
         @"StowmereTelemetryEnabled", @"StowmerePostHogProjectToken", @"StowmerePostHogHost",
         @"StowmereTelemetryEnvironment"
       ]) {
    id value = info[key];
    const std::string name = key.UTF8String;
    if ([value isKindOfClass:NSString.class]) {
      settings[name] = std::string([(NSString*)value UTF8String]);
    } else if ([value isKindOfClass:NSNumber.class]) {
      // A property list's boolean is an NSNumber too; both read by their boolean value.
      settings[name] = [(NSNumber*)value boolValue];
    }
  }
  return settings;
}

}  // namespace stowmere

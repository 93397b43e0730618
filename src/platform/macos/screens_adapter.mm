// Translation only: which screens are described, and how their frames are flipped into the
// window server's top-left coordinates, is decided by the portable `describeReportedScreens`.

#include "platform/macos/screens_adapter.h"

#include <ApplicationServices/ApplicationServices.h>

#import <AppKit/AppKit.h>

#include "platform/macos/core_foundation_text.h"
#include "platform/macos/foundation_text.h"

namespace stowmere {
namespace {

WindowFrame windowFrame(NSRect rect) {
  return WindowFrame{rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

}  // namespace

std::optional<std::string> displayUUID(std::uint32_t displayNumber) {
  CFUUIDRef uuid = CGDisplayCreateUUIDFromDisplayID(displayNumber);
  if (uuid == nullptr) return std::nullopt;
  CFStringRef text = CFUUIDCreateString(kCFAllocatorDefault, uuid);
  CFRelease(uuid);
  if (text == nullptr) return std::nullopt;
  std::string result = utf8String(text);
  CFRelease(text);
  return result;
}

std::vector<ScreenDescription> AppKitScreens::screens() {
  std::vector<ReportedScreen> reported;
  @autoreleasepool {
    for (NSScreen* screen in NSScreen.screens) {
      ReportedScreen entry;
      id value = screen.deviceDescription[@"NSScreenNumber"];
      if ([value isKindOfClass:NSNumber.class]) {
        NSNumber* number = value;
        entry.displayNumber = number.unsignedIntValue;
        entry.uuid = displayUUID(*entry.displayNumber);
      }
      entry.localizedName = utf8String(screen.localizedName);
      entry.frame = windowFrame(screen.frame);
      entry.visibleFrame = windowFrame(screen.visibleFrame);
      entry.backingScaleFactor = screen.backingScaleFactor;
      reported.push_back(std::move(entry));
    }
  }
  return describeReportedScreens(reported);
}

bool AppKitScreens::displaysHaveSeparateSpaces() { return NSScreen.screensHaveSeparateSpaces; }

}  // namespace stowmere

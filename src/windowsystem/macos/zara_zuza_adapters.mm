// Translation only: which displays, windows and applications count, and what a missing value
// means, is decided by the portable client. "Copy" and "Create" results are released here.

#include "windowsystem/macos/zara_zuza_adapters.h"

#include <ApplicationServices/ApplicationServices.h>

#import <AppKit/AppKit.h>

#include "platform/macos/accessibility_adapter.h"
#include "platform/macos/core_foundation_text.h"
#include "platform/macos/screens_adapter.h"

namespace stowmere {
namespace {

// The dictionary's number under `key` as a whole number; nothing when it has none.
std::optional<std::int64_t> wholeNumber(CFDictionaryRef dictionary, CFStringRef key) {
  const auto value = CFDictionaryGetValue(dictionary, key);
  std::int64_t number = 0;
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number)) {
    return std::nullopt;
  }
  return number;
}

std::optional<std::string> text(NSString* string) {
  if (string == nil) return std::nullopt;
  return std::string(string.UTF8String);
}

RunningApplication describe(NSRunningApplication* application) {
  RunningApplication described;
  described.processIdentifier = application.processIdentifier;
  described.bundleIdentifier = text(application.bundleIdentifier);
  described.localizedName = text(application.localizedName);
  described.bundlePath = text(application.bundleURL.path);
  described.isTerminated = application.terminated;
  described.isHidden = application.hidden;
  return described;
}

// Sets a point or size attribute from a value made for it.
std::int32_t setValue(const AccessibilityElement& element, CFStringRef attribute, AXValueType type,
                      const void* data) {
  const AXUIElementRef ax = unwrapAXElement(element);
  if (ax == nullptr) return kAXErrorInvalidUIElement;
  AXValueRef value = AXValueCreate(type, data);
  if (value == nullptr) return kAXErrorFailure;
  const AXError result = AXUIElementSetAttributeValue(ax, attribute, value);
  CFRelease(value);
  return result;
}

}  // namespace

// ---- CGDisplayList ----

std::optional<std::vector<std::uint32_t>> CGDisplayList::onlineDisplays() {
  uint32_t count = 0;
  if (CGGetOnlineDisplayList(0, nullptr, &count) != kCGErrorSuccess) return std::nullopt;
  std::vector<CGDirectDisplayID> displays(count);
  if (CGGetOnlineDisplayList(count, displays.data(), &count) != kCGErrorSuccess) {
    return std::nullopt;
  }
  displays.resize(count);
  return std::vector<std::uint32_t>(displays.begin(), displays.end());
}

std::uint32_t CGDisplayList::mainDisplay() { return CGMainDisplayID(); }

std::optional<std::string> CGDisplayList::displayUUID(std::uint32_t display) {
  return stowmere::displayUUID(display);
}

WindowFrame CGDisplayList::displayBounds(std::uint32_t display) {
  const CGRect bounds = CGDisplayBounds(display);
  return {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
}

void CGDisplayList::warpPointer(double x, double y) {
  CGWarpMouseCursorPosition(CGPointMake(x, y));
}

// ---- CGWindowList ----

std::optional<std::vector<WindowListEntry>> CGWindowList::allWindows() {
  CFArrayRef list = CGWindowListCopyWindowInfo(
      kCGWindowListOptionAll | kCGWindowListExcludeDesktopElements, kCGNullWindowID);
  if (list == nullptr) return std::nullopt;
  std::vector<WindowListEntry> entries;
  for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
    const auto item = CFArrayGetValueAtIndex(list, i);
    if (item == nullptr || CFGetTypeID(item) != CFDictionaryGetTypeID()) {
      entries.push_back({});
      continue;
    }
    const auto dictionary = static_cast<CFDictionaryRef>(item);
    entries.push_back({wholeNumber(dictionary, kCGWindowLayer),
                       wholeNumber(dictionary, kCGWindowNumber),
                       wholeNumber(dictionary, kCGWindowOwnerPID)});
  }
  CFRelease(list);
  return entries;
}

// ---- AppKitRunningApplications ----

std::vector<RunningApplication> AppKitRunningApplications::runningApplications() {
  std::vector<RunningApplication> applications;
  @autoreleasepool {
    for (NSRunningApplication* application in NSWorkspace.sharedWorkspace.runningApplications) {
      applications.push_back(describe(application));
    }
  }
  return applications;
}

std::optional<RunningApplication> AppKitRunningApplications::runningApplication(
    std::int32_t processIdentifier) {
  @autoreleasepool {
    NSRunningApplication* application =
        [NSRunningApplication runningApplicationWithProcessIdentifier:processIdentifier];
    if (application == nil) return std::nullopt;
    return describe(application);
  }
}

// ---- AXWindowOperations ----

AccessibilityElement AXWindowOperations::applicationElement(std::int32_t processIdentifier) {
  AXUIElementRef element = AXUIElementCreateApplication(processIdentifier);
  if (element == nullptr) return {};
  auto wrapped = wrapAXElement(element);
  CFRelease(element);
  return wrapped;
}

std::optional<std::int32_t> AXWindowOperations::processIdentifier(
    const AccessibilityElement& element) {
  const AXUIElementRef ax = unwrapAXElement(element);
  pid_t pid = 0;
  if (ax == nullptr || AXUIElementGetPid(ax, &pid) != kAXErrorSuccess) return std::nullopt;
  return pid;
}

std::optional<AccessibilityElement> AXWindowOperations::elementAttribute(
    const AccessibilityElement& element, const std::string& name) {
  const CFTypeRef value = copyAXAttributeValue(element, name);
  if (value == nullptr) return std::nullopt;
  std::optional<AccessibilityElement> result;
  if (CFGetTypeID(value) == AXUIElementGetTypeID()) {
    result = wrapAXElement(static_cast<AXUIElementRef>(value));
  }
  CFRelease(value);
  return result;
}

std::optional<bool> AXWindowOperations::isAttributeSettable(const AccessibilityElement& element,
                                                            const std::string& name) {
  const AXUIElementRef ax = unwrapAXElement(element);
  const CFText attribute(name);
  Boolean settable = false;
  if (ax == nullptr ||
      AXUIElementIsAttributeSettable(ax, attribute.string, &settable) != kAXErrorSuccess) {
    return std::nullopt;
  }
  return settable != 0;
}

std::int32_t AXWindowOperations::setPosition(const AccessibilityElement& element,
                                             const AccessibilityPoint& position) {
  const CGPoint point = CGPointMake(position.x, position.y);
  return setValue(element, kAXPositionAttribute, kAXValueTypeCGPoint, &point);
}

std::int32_t AXWindowOperations::setSize(const AccessibilityElement& element,
                                         const AccessibilitySize& size) {
  const CGSize extent = CGSizeMake(size.width, size.height);
  return setValue(element, kAXSizeAttribute, kAXValueTypeCGSize, &extent);
}

}  // namespace stowmere

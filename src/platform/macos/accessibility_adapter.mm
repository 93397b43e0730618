// Translation only: which elements to walk, what to press and when to give up is decided by the
// portable Mission Control automation over these ports.

#include "platform/macos/accessibility_adapter.h"

#include <ApplicationServices/ApplicationServices.h>
#include <cstring>
#include <memory>

#import <AppKit/AppKit.h>

#include "platform/macos/core_foundation_text.h"

namespace stowmere {
namespace {

// Holds one retained element; the system decides which two elements are the same.
class AXReference final : public AccessibilityElement::Reference {
 public:
  explicit AXReference(AXUIElementRef element)
      : element_(static_cast<AXUIElementRef>(CFRetain(element))) {}
  ~AXReference() override { CFRelease(element_); }
  AXReference(const AXReference&) = delete;
  AXReference& operator=(const AXReference&) = delete;

  bool isSameElement(const Reference& other) const override {
    const auto* ax = dynamic_cast<const AXReference*>(&other);
    return ax != nullptr && CFEqual(element_, ax->element_);
  }
  std::size_t hash() const override { return CFHash(element_); }
  AXUIElementRef element() const { return element_; }

 private:
  AXUIElementRef element_;
};

}  // namespace

AccessibilityElement wrapAXElement(AXUIElementRef element) {
  return AccessibilityElement(std::make_shared<AXReference>(element));
}

AXUIElementRef unwrapAXElement(const AccessibilityElement& element) {
  const auto* ax = dynamic_cast<const AXReference*>(element.reference());
  return ax != nullptr ? ax->element() : nullptr;
}

namespace {

// The value as one of the port's kinds; nothing for any other kind.
std::optional<AccessibilityValue> translate(CFTypeRef value) {
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) return utf8String(static_cast<CFStringRef>(value));
  if (type == CFURLGetTypeID()) {
    // A URL ("AXURL" of a Finder window) reads as its absolute text.
    const CFURLRef absolute = CFURLCopyAbsoluteURL(static_cast<CFURLRef>(value));
    if (absolute == nullptr) return std::nullopt;
    auto text = utf8String(CFURLGetString(absolute));
    CFRelease(absolute);
    return text;
  }
  if (type == CFBooleanGetTypeID()) {
    return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
  }
  if (type == CFNumberGetTypeID()) {
    std::int64_t number = 0;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number)) {
      return std::nullopt;
    }
    return number;
  }
  if (type == AXValueGetTypeID()) {
    const auto axValue = static_cast<AXValueRef>(value);
    CGPoint point;
    CGSize size;
    switch (AXValueGetType(axValue)) {
      case kAXValueTypeCGPoint:
        if (AXValueGetValue(axValue, kAXValueTypeCGPoint, &point)) {
          return AccessibilityPoint{point.x, point.y};
        }
        return std::nullopt;
      case kAXValueTypeCGSize:
        if (AXValueGetValue(axValue, kAXValueTypeCGSize, &size)) {
          return AccessibilitySize{size.width, size.height};
        }
        return std::nullopt;
      default: return std::nullopt;
    }
  }
  if (type == CFArrayGetTypeID()) {
    const auto array = static_cast<CFArrayRef>(value);
    std::vector<AccessibilityElement> elements;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
      const CFTypeRef item = CFArrayGetValueAtIndex(array, i);
      if (item != nullptr && CFGetTypeID(item) == AXUIElementGetTypeID()) {
        elements.push_back(wrapAXElement(static_cast<AXUIElementRef>(item)));
      }
    }
    return elements;
  }
  return std::nullopt;
}

}  // namespace

bool AXProcessTrust::isProcessTrusted() { return AXIsProcessTrusted(); }

std::vector<AccessibilityElement> AXAccessibilityElements::applicationElements(
    const std::string& bundleIdentifier) {
  std::vector<AccessibilityElement> elements;
  @autoreleasepool {
    NSString* identifier = [NSString stringWithUTF8String:bundleIdentifier.c_str()];
    for (NSRunningApplication* application in
         [NSRunningApplication runningApplicationsWithBundleIdentifier:identifier]) {
      AXUIElementRef element = AXUIElementCreateApplication(application.processIdentifier);
      if (element == nullptr) continue;
      elements.push_back(wrapAXElement(element));
      CFRelease(element);
    }
  }
  return elements;
}

CFTypeRef copyAXAttributeValue(const AccessibilityElement& element, const std::string& name) {
  const AXUIElementRef ax = unwrapAXElement(element);
  if (ax == nullptr) return nullptr;
  const CFText attribute(name);
  CFTypeRef value = nullptr;
  if (AXUIElementCopyAttributeValue(ax, attribute.string, &value) != kAXErrorSuccess) {
    return nullptr;
  }
  return value;
}

std::optional<AccessibilityValue> AXAccessibilityElements::attribute(
    const AccessibilityElement& element, const std::string& name) {
  const CFTypeRef value = copyAXAttributeValue(element, name);
  if (value == nullptr) return std::nullopt;
  auto result = translate(value);
  CFRelease(value);
  return result;
}

std::vector<std::string> AXAccessibilityElements::actionNames(const AccessibilityElement& element) {
  const AXUIElementRef ax = unwrapAXElement(element);
  CFArrayRef names = nullptr;
  if (ax == nullptr || AXUIElementCopyActionNames(ax, &names) != kAXErrorSuccess ||
      names == nullptr) {
    return {};
  }
  std::vector<std::string> result;
  for (CFIndex i = 0; i < CFArrayGetCount(names); ++i) {
    const CFTypeRef name = CFArrayGetValueAtIndex(names, i);
    if (name != nullptr && CFGetTypeID(name) == CFStringGetTypeID()) {
      result.push_back(utf8String(static_cast<CFStringRef>(name)));
    }
  }
  CFRelease(names);
  return result;
}

std::int32_t AXAccessibilityElements::performAction(const AccessibilityElement& element,
                                                    const std::string& action) {
  const AXUIElementRef ax = unwrapAXElement(element);
  if (ax == nullptr) return kAXErrorInvalidUIElement;
  const CFText name(action);
  return AXUIElementPerformAction(ax, name.string);
}

void CGKeyEvents::postKeyPress(const KeyPress& press) {
  for (const bool down : {true, false}) {
    CGEventRef event = CGEventCreateKeyboardEvent(nullptr, press.keyCode, down);
    if (event == nullptr) continue;
    CGEventSetFlags(event, static_cast<CGEventFlags>(press.flags));
    CGEventSetIntegerValueField(event, kCGEventSourceUserData, press.sourceUserData);
    CGEventPost(kCGHIDEventTap, event);
    CFRelease(event);
  }
}

std::uint32_t CGOnlineDisplays::onlineDisplayCount() {
  uint32_t count = 0;
  if (CGGetOnlineDisplayList(0, nullptr, &count) != kCGErrorSuccess) return 0;
  return count;
}

}  // namespace stowmere

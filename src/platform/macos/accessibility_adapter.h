#pragma once

#include <ApplicationServices/ApplicationServices.h>
#include <string>

#include "platform/accessibility_elements.h"
#include "platform/accessibility_trust.h"
#include "platform/key_events.h"
#include "platform/online_displays.h"

namespace stowmere {

// The port's element for a system element (which it retains), and back: nullptr for an element
// that no adapter made.
AccessibilityElement wrapAXElement(AXUIElementRef element);
AXUIElementRef unwrapAXElement(const AccessibilityElement& element);
// The attribute's value as the system hands it over, owned by the caller (who releases it); null
// when the element has none or isn't one of ours.
CFTypeRef copyAXAttributeValue(const AccessibilityElement& element, const std::string& name);

// AXIsProcessTrusted behind the trust port (Apple only).
class AXProcessTrust final : public AccessibilityTrustChecking {
 public:
  bool isProcessTrusted() override;
};

// AXUIElement behind the accessibility port; applications found with NSRunningApplication.
class AXAccessibilityElements final : public AccessibilityElementAccessing {
 public:
  std::vector<AccessibilityElement> applicationElements(
      const std::string& bundleIdentifier) override;
  std::optional<AccessibilityValue> attribute(const AccessibilityElement& element,
                                              const std::string& name) override;
  std::vector<std::string> actionNames(const AccessibilityElement& element) override;
  std::int32_t performAction(const AccessibilityElement& element,
                             const std::string& action) override;
};

// CGEvent keyboard events posted to the HID event tap.
class CGKeyEvents final : public KeyEventPosting {
 public:
  void postKeyPress(const KeyPress& press) override;
};

// CGGetOnlineDisplayList.
class CGOnlineDisplays final : public OnlineDisplayCounting {
 public:
  std::uint32_t onlineDisplayCount() override;
};

}  // namespace stowmere

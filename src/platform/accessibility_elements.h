#pragma once

// Other applications' user interface as the accessibility interface shows it (AXUIElement on
// macOS): elements, their attributes and actions. Used to operate the system's own screens, such
// as Mission Control, the way a user would. Reading attributes never fails: an attribute that is
// absent, unreadable or of a kind this port doesn't know reads as nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace stowmere {

// One element of another process's user interface. Two values name the same element when the
// system says so (the same element reached through two paths compares equal); the adapter decides
// what a reference holds.
class AccessibilityElement {
 public:
  class Reference {
   public:
    virtual ~Reference() = default;
    virtual bool isSameElement(const Reference& other) const = 0;
    virtual std::size_t hash() const = 0;
  };

  AccessibilityElement() = default;
  explicit AccessibilityElement(std::shared_ptr<const Reference> reference)
      : reference_(std::move(reference)) {}

  const Reference* reference() const { return reference_.get(); }
  std::size_t hash() const { return reference_ ? reference_->hash() : 0; }

  friend bool operator==(const AccessibilityElement& a, const AccessibilityElement& b) {
    if (!a.reference_ || !b.reference_) return a.reference_ == b.reference_;
    return a.reference_->isSameElement(*b.reference_);
  }

 private:
  std::shared_ptr<const Reference> reference_;
};

struct AccessibilityPoint {
  double x = 0, y = 0;
  friend bool operator==(const AccessibilityPoint&, const AccessibilityPoint&) = default;
};

struct AccessibilitySize {
  double width = 0, height = 0;
  friend bool operator==(const AccessibilitySize&, const AccessibilitySize&) = default;
};

// An attribute's value, by the kinds the system hands out: text, a whole number, a flag, a
// position or size in global points, or a list of elements.
using AccessibilityValue = std::variant<std::string, std::int64_t, bool, AccessibilityPoint,
                                        AccessibilitySize, std::vector<AccessibilityElement>>;

class AccessibilityElementAccessing {
 public:
  virtual ~AccessibilityElementAccessing() = default;
  // The application element of every running application with this bundle identifier.
  virtual std::vector<AccessibilityElement> applicationElements(
      const std::string& bundleIdentifier) = 0;
  // The attribute's value ("AXRole", "AXChildren" …), or nothing.
  virtual std::optional<AccessibilityValue> attribute(const AccessibilityElement& element,
                                                      const std::string& name) = 0;
  // The names of the actions the element offers ("AXPress" …); empty when it can't tell.
  virtual std::vector<std::string> actionNames(const AccessibilityElement& element) = 0;
  // Performs the action; the system's result code, 0 for success.
  virtual std::int32_t performAction(const AccessibilityElement& element,
                                     const std::string& action) = 0;
};

}  // namespace stowmere

template <>
struct std::hash<stowmere::AccessibilityElement> {
  std::size_t operator()(const stowmere::AccessibilityElement& element) const {
    return element.hash();
  }
};

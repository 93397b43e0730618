// Translation only: a stored object says which kind of value it is, and the portable
// `preferenceValue` and `foreignPreferenceValue` decide what each kind reads as.

#include "platform/macos/preferences_adapter.h"

#include <CoreFoundation/CoreFoundation.h>
#import <Foundation/Foundation.h>
#include <type_traits>

#include "platform/macos/core_foundation_text.h"
#include "platform/macos/foundation_text.h"
#include "platform/property_list_values.h"

namespace stowmere {
namespace {

// The kind and value of a property-list object; `value` may be null (absent).
PropertyListScalar propertyListScalar(CFTypeRef value) {
  PropertyListScalar scalar;
  if (value == nullptr) return scalar;
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFBooleanGetTypeID()) {
    scalar.kind = PropertyListScalar::Kind::boolean;
    scalar.boolean = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
  } else if (type == CFNumberGetTypeID() && CFNumberIsFloatType(static_cast<CFNumberRef>(value))) {
    scalar.kind = PropertyListScalar::Kind::real;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &scalar.real);
  } else if (type == CFNumberGetTypeID()) {
    scalar.kind = PropertyListScalar::Kind::integer;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &scalar.integer);
  } else if (type == CFStringGetTypeID()) {
    scalar.kind = PropertyListScalar::Kind::text;
    scalar.text = utf8String(static_cast<CFStringRef>(value));
  } else {
    scalar.kind = PropertyListScalar::Kind::other;
  }
  return scalar;
}

// The value as the object the defaults store: a boolean, an integer or a real number as an
// NSNumber of that type, a text as a string.
id propertyListObject(const PreferenceValue& value) {
  return std::visit(
      [](const auto& stored) -> id {
        if constexpr (std::is_same_v<std::decay_t<decltype(stored)>, std::string>) {
          return nsString(stored);
        } else {
          return @(stored);
        }
      },
      value);
}

}  // namespace

std::optional<PreferenceValue> UserDefaultsPreferences::value(std::string_view key) {
  @autoreleasepool {
    id object = [NSUserDefaults.standardUserDefaults objectForKey:nsString(key)];
    return preferenceValue(propertyListScalar((__bridge CFTypeRef)object));
  }
}

void UserDefaultsPreferences::setValue(std::string_view key, PreferenceValue value) {
  @autoreleasepool {
    [NSUserDefaults.standardUserDefaults setObject:propertyListObject(value) forKey:nsString(key)];
  }
}

ForeignPreferenceValue CoreFoundationApplicationPreferences::value(std::string_view domain,
                                                                   std::string_view key) {
  const CFText application{std::string(domain)};
  const CFText name{std::string(key)};
  CFPreferencesAppSynchronize(application.string);
  CFPropertyListRef stored = CFPreferencesCopyAppValue(name.string, application.string);
  const ForeignPreferenceValue result = foreignPreferenceValue(propertyListScalar(stored));
  if (stored != nullptr) CFRelease(stored);
  return result;
}

}  // namespace stowmere

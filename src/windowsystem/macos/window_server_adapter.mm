// Translation only: what is looked up, in which order, and what a call's answer means is decided
// by the portable binding. Here addresses become functions of their real types, and values cross
// between C++ and Core Foundation. The "Copy" and "Create" functions hand over an owned object,
// released here once converted.

#include "windowsystem/macos/window_server_adapter.h"

#include <ApplicationServices/ApplicationServices.h>
#import <Foundation/Foundation.h>
#include <cstring>
#include <dlfcn.h>
#include <mach-o/dyld.h>

#include "platform/macos/accessibility_adapter.h"
#include "platform/macos/core_foundation_text.h"

// The initialiser of the window server's bridged move operation, a class known only by name at
// run time.
@protocol BridgedMoveOperationCreating
- (instancetype)initWithWindows:(NSArray*)windows spaceID:(uint64_t)space;
@end

namespace stowmere {
namespace {

template <typename Function>
Function as(SymbolAddress address) {
  return reinterpret_cast<Function>(static_cast<std::uintptr_t>(address));
}

// Releases an owned Core Foundation object when it goes out of scope.
struct Owned {
  explicit Owned(CFTypeRef value) : object(value) {}
  ~Owned() {
    if (object != nullptr) CFRelease(object);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  CFTypeRef object;
};

template <typename Integer>
CFArrayRef createNumberArray(const std::vector<Integer>& values) {
  const CFNumberType type = sizeof(Integer) == 8 ? kCFNumberSInt64Type : kCFNumberSInt32Type;
  CFMutableArrayRef array = CFArrayCreateMutable(
      kCFAllocatorDefault, static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks);
  for (const Integer value : values) {
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, type, &value);
    CFArrayAppendValue(array, number);
    CFRelease(number);
  }
  return array;
}

// The whole numbers of an owned array; items of other kinds are left out.
template <typename Integer>
std::optional<std::vector<Integer>> takeNumbers(CFArrayRef array) {
  if (array == nullptr) return std::nullopt;
  const Owned owned(array);
  if (CFGetTypeID(array) != CFArrayGetTypeID()) return std::nullopt;
  std::vector<Integer> values;
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
    const CFTypeRef item = CFArrayGetValueAtIndex(array, i);
    std::int64_t value = 0;
    if (item != nullptr && CFGetTypeID(item) == CFNumberGetTypeID() &&
        CFNumberGetValue(static_cast<CFNumberRef>(item), kCFNumberSInt64Type, &value)) {
      values.push_back(static_cast<Integer>(value));
    }
  }
  return values;
}

// Arrays, dictionaries (string keys), strings, flags and numbers; null for anything else.
nlohmann::json toJSON(CFTypeRef value) {
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) return utf8String(static_cast<CFStringRef>(value));
  if (type == CFBooleanGetTypeID()) return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
  if (type == CFNumberGetTypeID()) {
    const auto number = static_cast<CFNumberRef>(value);
    if (CFNumberIsFloatType(number)) {
      double real = 0;
      CFNumberGetValue(number, kCFNumberDoubleType, &real);
      return real;
    }
    std::int64_t whole = 0;
    CFNumberGetValue(number, kCFNumberSInt64Type, &whole);
    return whole;
  }
  if (type == CFArrayGetTypeID()) {
    const auto array = static_cast<CFArrayRef>(value);
    nlohmann::json items = nlohmann::json::array();
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
      items.push_back(toJSON(CFArrayGetValueAtIndex(array, i)));
    }
    return items;
  }
  if (type == CFDictionaryGetTypeID()) {
    const auto dictionary = static_cast<CFDictionaryRef>(value);
    const CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys(static_cast<std::size_t>(count));
    std::vector<const void*> values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    nlohmann::json object = nlohmann::json::object();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (CFGetTypeID(keys[i]) != CFStringGetTypeID()) continue;
      object[utf8String(static_cast<CFStringRef>(keys[i]))] = toJSON(values[i]);
    }
    return object;
  }
  return nullptr;
}

}  // namespace

DynamicLibraryLoading::Library DlfcnLibraries::open(const std::string& path) {
  return dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

SymbolAddress DlfcnLibraries::lookUp(Library library, const std::string& name) {
  return reinterpret_cast<std::uintptr_t>(dlsym(library, name.c_str()));
}

SymbolAddress DlfcnLibraries::lookUpDefault(const std::string& name) {
  return reinterpret_cast<std::uintptr_t>(dlsym(RTLD_DEFAULT, name.c_str()));
}

std::uint32_t DyldLoadedImages::imageCount() { return _dyld_image_count(); }

std::string DyldLoadedImages::imageName(std::uint32_t index) {
  const char* name = _dyld_get_image_name(index);
  return name != nullptr ? name : "";
}

std::uint64_t DyldLoadedImages::headerAddress(std::uint32_t index) {
  return reinterpret_cast<std::uintptr_t>(_dyld_get_image_header(index));
}

std::int64_t DyldLoadedImages::slide(std::uint32_t index) {
  return _dyld_get_image_vmaddr_slide(index);
}

// The image is mapped into this process, so reading it is reading memory.
bool DyldLoadedImages::read(std::uint64_t address, std::span<std::byte> destination) {
  if (address == 0) return false;
  std::memcpy(destination.data(),
              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)),
              destination.size());
  return true;
}

WindowServerConnection SkyLightFunctions::mainConnectionID(SymbolAddress function) {
  return as<std::int32_t (*)()>(function)();
}

std::optional<nlohmann::json> SkyLightFunctions::copyManagedDisplaySpaces(
    SymbolAddress function, WindowServerConnection connection) {
  const CFArrayRef spaces = as<CFArrayRef (*)(std::int32_t)>(function)(connection);
  if (spaces == nullptr) return std::nullopt;
  const Owned owned(spaces);
  return toJSON(spaces);
}

std::optional<std::vector<SpaceIdentifier>> SkyLightFunctions::copySpacesForWindows(
    SymbolAddress function, WindowServerConnection connection, std::int32_t mask,
    const std::vector<WindowNumber>& windows) {
  const Owned numbers(createNumberArray(windows));
  return takeNumbers<SpaceIdentifier>(as<CFArrayRef (*)(std::int32_t, std::int32_t, CFArrayRef)>(
      function)(connection, mask, static_cast<CFArrayRef>(numbers.object)));
}

std::optional<std::vector<WindowNumber>> SkyLightFunctions::copyWindowsWithOptionsAndTags(
    SymbolAddress function, WindowServerConnection connection, std::int32_t owner,
    const std::vector<SpaceIdentifier>& spaces, std::int32_t options, std::uint64_t setTags,
    std::uint64_t clearTags) {
  const Owned identifiers(createNumberArray(spaces));
  using Function = CFArrayRef (*)(std::int32_t, std::int32_t, CFArrayRef, std::int32_t,
                                  std::uint64_t*, std::uint64_t*);
  return takeNumbers<WindowNumber>(
      as<Function>(function)(connection, owner, static_cast<CFArrayRef>(identifiers.object),
                             options, &setTags, &clearTags));
}

std::int32_t SkyLightFunctions::spaceGetType(SymbolAddress function,
                                             WindowServerConnection connection,
                                             SpaceIdentifier space) {
  return as<std::int32_t (*)(std::int32_t, std::uint64_t)>(function)(connection, space);
}

SpaceIdentifier SkyLightFunctions::managedDisplayGetCurrentSpace(SymbolAddress function,
                                                                 WindowServerConnection connection,
                                                                 const std::string& display) {
  const CFText identifier(display);
  return as<std::uint64_t (*)(std::int32_t, CFStringRef)>(function)(connection, identifier.string);
}

std::optional<std::string> SkyLightFunctions::copyActiveMenuBarDisplayIdentifier(
    SymbolAddress function, WindowServerConnection connection) {
  const CFStringRef identifier = as<CFStringRef (*)(std::int32_t)>(function)(connection);
  if (identifier == nullptr) return std::nullopt;
  const Owned owned(identifier);
  if (CFGetTypeID(identifier) != CFStringGetTypeID()) return std::nullopt;
  return utf8String(identifier);
}

std::int32_t SkyLightFunctions::setActiveMenuBarDisplayIdentifier(SymbolAddress function,
                                                                  WindowServerConnection connection,
                                                                  const std::string& display,
                                                                  const std::string& sameDisplay) {
  const CFText first(display);
  const CFText second(sameDisplay);
  return as<std::int32_t (*)(std::int32_t, CFStringRef, CFStringRef)>(function)(
      connection, first.string, second.string);
}

void SkyLightFunctions::moveWindowsToManagedSpace(SymbolAddress function,
                                                  WindowServerConnection connection,
                                                  const std::vector<WindowNumber>& windows,
                                                  SpaceIdentifier space) {
  const Owned numbers(createNumberArray(windows));
  as<void (*)(std::int32_t, CFArrayRef, std::uint64_t)>(function)(
      connection, static_cast<CFArrayRef>(numbers.object), space);
}

bool SkyLightFunctions::performBridgedMoveWindowsToManagedSpace(
    SymbolAddress function, const std::vector<WindowNumber>& windows, SpaceIdentifier space) {
  @autoreleasepool {
    Class operationClass = NSClassFromString(@"SLSBridgedMoveWindowsToManagedSpaceOperation");
    if (operationClass == nil ||
        ![operationClass instancesRespondToSelector:@selector(initWithWindows:spaceID:)]) {
      return false;
    }
    const Owned numbers(createNumberArray(windows));
    // Sent through the protocol, the initialiser keeps the usual ownership rules under ARC.
    id<BridgedMoveOperationCreating> operation =
        [(id<BridgedMoveOperationCreating>)[operationClass alloc]
            initWithWindows:(__bridge NSArray*)numbers.object
                    spaceID:space];
    if (operation == nil) return false;
    as<void (*)(id)>(function)(operation);
    return true;
  }
}

std::int32_t SkyLightFunctions::spaceSetCompatID(SymbolAddress function,
                                                 WindowServerConnection connection,
                                                 SpaceIdentifier space, std::uint32_t compatID) {
  return as<std::int32_t (*)(std::int32_t, std::uint64_t, std::uint32_t)>(function)(
      connection, space, compatID);
}

std::int32_t SkyLightFunctions::setWindowListWorkspace(SymbolAddress function,
                                                       WindowServerConnection connection,
                                                       const std::vector<WindowNumber>& windows,
                                                       std::uint32_t compatID) {
  return as<std::int32_t (*)(std::int32_t, const std::uint32_t*, std::int32_t, std::uint32_t)>(
      function)(connection, windows.data(), static_cast<std::int32_t>(windows.size()), compatID);
}

std::int32_t SkyLightFunctions::accessibilityElementGetWindow(SymbolAddress function,
                                                              const AccessibilityElement& element,
                                                              WindowNumber& number) {
  const AXUIElementRef ax = unwrapAXElement(element);
  if (ax == nullptr) return kAXErrorIllegalArgument;
  return as<AXError (*)(AXUIElementRef, std::uint32_t*)>(function)(ax, &number);
}

std::optional<AccessibilityElement> SkyLightFunctions::accessibilityElementCreateWithRemoteToken(
    SymbolAddress function, const RemoteToken& token) {
  const Owned data(
      CFDataCreate(kCFAllocatorDefault, token.data(), static_cast<CFIndex>(token.size())));
  const AXUIElementRef element =
      as<AXUIElementRef (*)(CFDataRef)>(function)(static_cast<CFDataRef>(data.object));
  if (element == nullptr) return std::nullopt;
  AccessibilityElement wrapped = wrapAXElement(element);
  CFRelease(element);
  return wrapped;
}

OperatingSystemVersion ProcessInfoSystemVersion::operatingSystemVersion() {
  const NSOperatingSystemVersion version = [NSProcessInfo processInfo].operatingSystemVersion;
  return {static_cast<int>(version.majorVersion), static_cast<int>(version.minorVersion),
          static_cast<int>(version.patchVersion)};
}

const WindowServerSymbols& appleWindowServerSymbols() {
  DlfcnLibraries libraries;
  DyldLoadedImages images;
  return sharedWindowServerSymbols(libraries, images);
}

}  // namespace stowmere

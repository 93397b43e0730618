#pragma once

// The addresses of the window server's private functions (SkyLight) and of the two private
// accessibility functions, found once per process at run time. Any entry may be absent (0): a
// missing library or symbol is no error here, it only shows in `isWindowServerBindingAvailable`
// and in the neutral answers of the wrappers that need it.

#include <array>
#include <string_view>

#include "windowsystem/macos/dynamic_library_loading.h"
#include "windowsystem/macos/loaded_image_reading.h"

namespace stowmere {

struct WindowServerSymbols {
  SymbolAddress mainConnectionID = 0;
  SymbolAddress copyManagedDisplaySpaces = 0;
  SymbolAddress copySpacesForWindows = 0;
  SymbolAddress copyWindowsWithOptionsAndTags = 0;
  SymbolAddress spaceGetType = 0;
  SymbolAddress managedDisplayGetCurrentSpace = 0;
  SymbolAddress copyActiveMenuBarDisplayIdentifier = 0;
  SymbolAddress setActiveMenuBarDisplayIdentifier = 0;
  SymbolAddress moveWindowsToManagedSpace = 0;
  SymbolAddress performAsynchronousBridgedWindowManagementOperation = 0;
  SymbolAddress spaceSetCompatID = 0;
  SymbolAddress setWindowListWorkspace = 0;
  SymbolAddress accessibilityElementGetWindow = 0;
  SymbolAddress accessibilityElementCreateWithRemoteToken = 0;

  friend bool operator==(const WindowServerSymbols&, const WindowServerSymbols&) = default;
};

inline constexpr std::string_view kSkyLightPath =
    "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";
inline constexpr std::string_view kApplicationServicesPath =
    "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices";

// One entry of the table: the symbol's name, the library it comes from, where it is kept.
struct WindowServerSymbolEntry {
  std::string_view name;
  std::string_view library;
  SymbolAddress WindowServerSymbols::*address;
};

// Every symbol in the order it is looked up: the SkyLight functions, then the accessibility ones.
extern const std::array<WindowServerSymbolEntry, 14> kWindowServerSymbolEntries;

// Opens both libraries and looks every symbol up, in its library when that opened and otherwise
// (or when it isn't there) in the default scope. The bridged window-management function, which
// not every system exports, is then searched for in SkyLight's own symbol table.
WindowServerSymbols loadWindowServerSymbols(DynamicLibraryLoading& loader,
                                            LoadedImageReading& images);

// The process's table: loaded on the first call, under a once-only initialisation, and never
// changed afterwards; later calls return it without using their arguments.
const WindowServerSymbols& sharedWindowServerSymbols(DynamicLibraryLoading& loader,
                                                     LoadedImageReading& images);

// Whether windows can be managed at all: the functions every reading and move needs, at least
// one way of moving a window to another Space, and the window number of an element.
bool isWindowServerBindingAvailable(const WindowServerSymbols& symbols);

}  // namespace stowmere

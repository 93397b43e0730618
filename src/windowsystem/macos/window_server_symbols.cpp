/*
 * Finds, at run time, the addresses of the window server's and the accessibility interface's
 * private functions, and judges whether enough were found to manage windows. The entry table
 * drives loading: each entry names a symbol, its library and the field that receives the address,
 * so loading is one loop over the table. A symbol missing from its library is looked for in the
 * default scope. The bridged operation has one more fallback, SkyLight's unexported symbol table.
 * The result is loaded once per process and shared, and availability depends only on which fields
 * are nonzero.
 */
#include "windowsystem/macos/window_server_symbols.h"

#include <string>

#include "windowsystem/macos/mach_o_symbol_search.h"

namespace stowmere {
namespace {

// The loaded SkyLight image, whichever way the framework was reached.
constexpr std::string_view kSkyLightImageSuffix = "/SkyLight.framework/Versions/A/SkyLight";
// The name under which SkyLight keeps the bridged function when it doesn't export it.
constexpr std::string_view kInternalBridgedOperationName =
    "__ZL54SLSPerformAsynchronousBridgedWindowManagementOperation"
    "P47SLSAsynchronousBridgedWindowManagementOperation";

}  // namespace

using S = WindowServerSymbols;
// Each entry's library is compared by value with kSkyLightPath while loading, so an entry whose
// library is not exactly that path is looked up in ApplicationServices.
const std::array<WindowServerSymbolEntry, 14> kWindowServerSymbolEntries{{
    {"SLSMainConnectionID", kSkyLightPath, &S::mainConnectionID},
    {"SLSCopyManagedDisplaySpaces", kSkyLightPath, &S::copyManagedDisplaySpaces},
    {"SLSCopySpacesForWindows", kSkyLightPath, &S::copySpacesForWindows},
    {"SLSCopyWindowsWithOptionsAndTags", kSkyLightPath, &S::copyWindowsWithOptionsAndTags},
    {"SLSSpaceGetType", kSkyLightPath, &S::spaceGetType},
    {"SLSManagedDisplayGetCurrentSpace", kSkyLightPath, &S::managedDisplayGetCurrentSpace},
    {"SLSCopyActiveMenuBarDisplayIdentifier", kSkyLightPath,
     &S::copyActiveMenuBarDisplayIdentifier},
    {"SLSSetActiveMenuBarDisplayIdentifier", kSkyLightPath, &S::setActiveMenuBarDisplayIdentifier},
    {"SLSMoveWindowsToManagedSpace", kSkyLightPath, &S::moveWindowsToManagedSpace},
    {"SLSPerformAsynchronousBridgedWindowManagementOperation", kSkyLightPath,
     &S::performAsynchronousBridgedWindowManagementOperation},
    {"SLSSpaceSetCompatID", kSkyLightPath, &S::spaceSetCompatID},
    {"SLSSetWindowListWorkspace", kSkyLightPath, &S::setWindowListWorkspace},
    {"_AXUIElementGetWindow", kApplicationServicesPath, &S::accessibilityElementGetWindow},
    {"_AXUIElementCreateWithRemoteToken", kApplicationServicesPath,
     &S::accessibilityElementCreateWithRemoteToken},
}};

WindowServerSymbols loadWindowServerSymbols(DynamicLibraryLoading& loader,
                                            LoadedImageReading& images) {
  // A library that fails to open leaves a null handle, and its symbols then come only from the
  // default scope.
  DynamicLibraryLoading::Library skyLight = loader.open(std::string(kSkyLightPath));
  DynamicLibraryLoading::Library applicationServices =
      loader.open(std::string(kApplicationServicesPath));
  WindowServerSymbols symbols;
  for (const auto& entry : kWindowServerSymbolEntries) {
    const auto library = entry.library == kSkyLightPath ? skyLight : applicationServices;
    const std::string name(entry.name);
    SymbolAddress address = library != nullptr ? loader.lookUp(library, name) : 0;
    if (address == 0) address = loader.lookUpDefault(name);
    // The pointer to member writes into the entry's own field, which stays 0 when both lookups
    // failed.
    symbols.*entry.address = address;
  }
  // Reached only when neither the library nor the default scope gave the bridged function; a
  // failed search leaves it 0.
  if (symbols.performAsynchronousBridgedWindowManagementOperation == 0) {
    symbols.performAsynchronousBridgedWindowManagementOperation =
        findUnexportedSymbol(images, kSkyLightImageSuffix, kInternalBridgedOperationName)
            .value_or(0);
  }
  return symbols;
}

const WindowServerSymbols& sharedWindowServerSymbols(DynamicLibraryLoading& loader,
                                                     LoadedImageReading& images) {
  // A function-local static is initialised exactly once, even when several threads make the first
  // call at the same time.
  static const WindowServerSymbols symbols = loadWindowServerSymbols(loader, images);
  return symbols;
}

bool isWindowServerBindingAvailable(const WindowServerSymbols& symbols) {
  // Any one of three routes will do: the bridged operation, the compat-ID pair (both halves
  // needed) or the direct move.
  const bool canMove = symbols.performAsynchronousBridgedWindowManagementOperation != 0 ||
                       (symbols.spaceSetCompatID != 0 && symbols.setWindowListWorkspace != 0) ||
                       symbols.moveWindowsToManagedSpace != 0;
  return symbols.mainConnectionID != 0 && symbols.copyManagedDisplaySpaces != 0 &&
         symbols.copySpacesForWindows != 0 && symbols.spaceGetType != 0 &&
         symbols.managedDisplayGetCurrentSpace != 0 &&
         symbols.setActiveMenuBarDisplayIdentifier != 0 && canMove &&
         symbols.accessibilityElementGetWindow != 0;
}

}  // namespace stowmere

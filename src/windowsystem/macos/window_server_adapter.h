/*
 * These are the Apple implementations of the ports that the window-server binding and the Mach-O
 * symbol search read through. Each class only overrides the virtual methods of its port, so the
 * portable code above them runs unchanged against these or against any other implementation.
 */
#pragma once

// The Apple side of the window-server binding's ports: the dynamic loader (dlopen, dlsym), the
// loaded images (_dyld_*), the calls into the loaded private functions with their real types,
// and the system version (NSProcessInfo). Apple only.

#include "windowsystem/macos/dynamic_library_loading.h"
#include "windowsystem/macos/loaded_image_reading.h"
#include "windowsystem/macos/operating_system_version.h"
#include "windowsystem/macos/window_server_function_calling.h"
#include "windowsystem/macos/window_server_symbols.h"

namespace stowmere {

// Must keep the DynamicLibraryLoading contract: 0 or nullptr on failure, and libraries are never
// closed, because the addresses it returns are stored and called later.
class DlfcnLibraries final : public DynamicLibraryLoading {
 public:
  Library open(const std::string& path) override;
  SymbolAddress lookUp(Library library, const std::string& name) override;
  SymbolAddress lookUpDefault(const std::string& name) override;
};

// findUnexportedSymbol walks these by index to find a library by path suffix. It then reads that
// library's header, load commands and symbol table through read, adding slide to the addresses the
// file gives.
class DyldLoadedImages final : public LoadedImageReading {
 public:
  std::uint32_t imageCount() override;
  std::string imageName(std::uint32_t index) override;
  std::uint64_t headerAddress(std::uint32_t index) override;
  std::int64_t slide(std::uint32_t index) override;
  bool read(std::uint64_t address, std::span<std::byte> destination) override;
};

// Each call takes a function's address from the symbol table as its first argument. The binding
// never calls one whose address is 0, so these methods only receive addresses that were looked up.
class SkyLightFunctions final : public WindowServerFunctionCalling {
 public:
  WindowServerConnection mainConnectionID(SymbolAddress function) override;
  std::optional<nlohmann::json> copyManagedDisplaySpaces(
      SymbolAddress function, WindowServerConnection connection) override;
  // The binding calls this with a one-element window list and mask 7.
  std::optional<std::vector<SpaceIdentifier>> copySpacesForWindows(
      SymbolAddress function, WindowServerConnection connection, std::int32_t mask,
      const std::vector<WindowNumber>& windows) override;
  // The binding passes owner 0, options 7 and both tag masks 0, and never an empty Space list.
  std::optional<std::vector<WindowNumber>> copyWindowsWithOptionsAndTags(
      SymbolAddress function, WindowServerConnection connection, std::int32_t owner,
      const std::vector<SpaceIdentifier>& spaces, std::int32_t options, std::uint64_t setTags,
      std::uint64_t clearTags) override;
  std::int32_t spaceGetType(SymbolAddress function, WindowServerConnection connection,
                            SpaceIdentifier space) override;
  SpaceIdentifier managedDisplayGetCurrentSpace(SymbolAddress function,
                                                WindowServerConnection connection,
                                                const std::string& display) override;
  std::optional<std::string> copyActiveMenuBarDisplayIdentifier(
      SymbolAddress function, WindowServerConnection connection) override;
  std::int32_t setActiveMenuBarDisplayIdentifier(SymbolAddress function,
                                                 WindowServerConnection connection,
                                                 const std::string& display,
                                                 const std::string& sameDisplay) override;
  void moveWindowsToManagedSpace(SymbolAddress function, WindowServerConnection connection,
                                 const std::vector<WindowNumber>& windows,
                                 SpaceIdentifier space) override;
  // Returns whether the bridged operation was handed over. On false, the binding falls back to the
  // compatibility-identifier move or the older move function.
  bool performBridgedMoveWindowsToManagedSpace(SymbolAddress function,
                                               const std::vector<WindowNumber>& windows,
                                               SpaceIdentifier space) override;
  // The binding sets kMoveCompatID, moves the window list, then sets 0 again. A nonzero return
  // from the first set stops the move before anything is moved.
  std::int32_t spaceSetCompatID(SymbolAddress function, WindowServerConnection connection,
                                SpaceIdentifier space, std::uint32_t compatID) override;
  std::int32_t setWindowListWorkspace(SymbolAddress function, WindowServerConnection connection,
                                      const std::vector<WindowNumber>& windows,
                                      std::uint32_t compatID) override;
  // Writes the window number into number and returns a status. The binding counts only status 0
  // together with a nonzero number as a window.
  std::int32_t accessibilityElementGetWindow(SymbolAddress function,
                                             const AccessibilityElement& element,
                                             WindowNumber& number) override;
  // Nothing when no element answers the token; the binding then skips that identifier and keeps
  // scanning.
  std::optional<AccessibilityElement> accessibilityElementCreateWithRemoteToken(
      SymbolAddress function, const RemoteToken& token) override;
};

// Read by the binding on every window move rather than once, to choose between the
// compatibility-identifier move and the older move function.
class ProcessInfoSystemVersion final : public OperatingSystemVersionReading {
 public:
  OperatingSystemVersion operatingSystemVersion() override;
};

// This process's table, loaded through dlopen, dlsym and the loaded images on first use.
const WindowServerSymbols& appleWindowServerSymbols();

}  // namespace stowmere

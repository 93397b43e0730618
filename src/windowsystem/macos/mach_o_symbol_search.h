#pragma once

// Finds a function that a loaded 64-bit Mach-O library keeps in its symbol table without
// exporting it. Only the first loaded image whose path ends with the given suffix is searched;
// anything unexpected in it (another header kind, a broken load command, no symbol table, a
// symbol without a value) ends the search with nothing.

#include <optional>
#include <string_view>

#include "windowsystem/macos/dynamic_library_loading.h"
#include "windowsystem/macos/loaded_image_reading.h"

namespace stowmere {

// The symbol's address in memory (its value plus the image's slide), or nothing.
std::optional<SymbolAddress> findUnexportedSymbol(LoadedImageReading& images,
                                                  std::string_view imagePathSuffix,
                                                  std::string_view symbolName);

}  // namespace stowmere

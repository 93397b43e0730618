#pragma once

// Which folder Finder may be asked to open for a saved Finder window. A layout file is data from
// disk: its folder must never make Finder launch an application, open a package or anything
// inside one, or reach out to another host. Anything doubtful opens the home folder instead.

#include <filesystem>
#include <string>

#include "model/profile.h"
#include "platform/folder_inspecting.h"

namespace stowmere {

// The placement's folder as a file URL (symbolic links resolved, ending in "/"), or the home
// folder's URL when the saved one is missing, not a local file URL, carries a user or password,
// doesn't exist as a folder, or lies in or is an application or package.
std::string safeFolderURL(const WindowPlacement& placement, const std::filesystem::path& home,
                          FolderInspecting& folders);

}  // namespace stowmere

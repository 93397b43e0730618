#pragma once

// Which folder each Finder window shows. Finder is asked through its scripting interface; its
// answers (title, folder, bounds) are matched to the windows the window system sees by folder,
// title and frame (windowsystem/finder_window_matching.h). When the match can't be made with
// confidence, capture fails with a message telling the user what to do, rather than saving a
// layout with a wrong folder.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/snapshot.h"
#include "platform/apple_script_running.h"
#include "windowsystem/finder_window_document_providing.h"

namespace stowmere {

// Asks Finder for every window's name, folder URL and bounds.
class AppleScriptFinderWindowDocumentProvider final : public FinderWindowDocumentProviding {
 public:
  // The script, exactly as Finder is asked.
  static const std::string_view kScript;

  explicit AppleScriptFinderWindowDocumentProvider(AppleScriptRunning& runner) : runner_(runner) {}
  // Items that are not a usable document (a non-file URL, missing values, empty bounds) are
  // dropped. Fails with finderAutomationPermissionMissing (error -1743) or finderFolderReadFailed.
  std::vector<FinderWindowDocument> finderWindowDocuments() override;

 private:
  AppleScriptRunning& runner_;
};

// The window's own folder: its document URL when that is a file URL, as an absolute string.
std::optional<std::string> ownFolderURL(const ManagedWindow& window);

// The folder of every Finder window that has none of its own, asking Finder only when one lacks
// it. Fails with finderWindowMatchAmbiguous or finderFolderReadFailed for the first such window
// that can't be given a folder, or with Finder's own failure.
std::map<std::int64_t, std::string> finderFolderMap(const std::vector<ManagedWindow>& finderWindows,
                                                    FinderWindowDocumentProviding& provider);

}  // namespace stowmere

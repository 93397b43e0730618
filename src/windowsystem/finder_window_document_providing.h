#pragma once

// Finder's own account of its windows: which folder each one shows. The window system often
// can't tell, so capture asks Finder and matches the answers to the windows it sees.

#include <string>
#include <vector>

#include "model/profile.h"

namespace stowmere {

struct FinderWindowDocument {
  std::string title;        // the window's name as Finder reports it
  WindowFrame frame;        // from Finder's bounds, global coordinates
  std::string documentURL;  // the absolute file URL of the folder shown
  friend bool operator==(const FinderWindowDocument&, const FinderWindowDocument&) = default;
};

class FinderWindowDocumentProviding {
 public:
  virtual ~FinderWindowDocumentProviding() = default;
  // Every Finder window's document. Fails with finderAutomationPermissionMissing or
  // finderFolderReadFailed.
  virtual std::vector<FinderWindowDocument> finderWindowDocuments() = 0;
};

}  // namespace stowmere

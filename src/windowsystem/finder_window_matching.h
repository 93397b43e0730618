#pragma once

// Which Finder window shows which folder, from Finder's own account of its windows
// (FinderWindowDocumentProviding). The window system often can't tell a Finder window's folder,
// so capture and restore both match Finder's answers (title, folder, bounds) to the windows they
// see, by folder, title and frame. A window that looks exactly like windows of two different
// folders is reported as ambiguous rather than guessed.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/snapshot.h"
#include "windowsystem/finder_window_document_providing.h"

namespace stowmere {

// |Δx| + |Δy| + |Δw| + |Δh|.
double frameDistance(const WindowFrame& a, const WindowFrame& b);

class FinderWindowDocumentMatcher {
 public:
  struct Candidate {
    std::int64_t windowID = 0;
    std::int64_t documentIndex = 0;  // 0-based position in Finder's report
    bool titleMatches = false;       // equal after folding case and accents
    double frameDistance = 0;
    friend bool operator==(const Candidate&, const Candidate&) = default;
  };

  struct Result {
    std::map<std::int64_t, std::string> folders;  // window number → folder URL string
    std::set<std::int64_t> ambiguous;             // windows that look like two different folders
    friend bool operator==(const Result&, const Result&) = default;
  };

  // `known`: window number → folder URL string for windows whose folder is already known.
  static Result match(const std::vector<ManagedWindow>& windows,
                      const std::vector<FinderWindowDocument>& documents,
                      const std::map<std::int64_t, std::string>& known);
};

}  // namespace stowmere

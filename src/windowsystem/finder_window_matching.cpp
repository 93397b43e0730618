/*
 * Assigns each Finder window a folder URL from Finder's report in three passes, each consuming
 * documents so that none is given twice. Windows with a known folder first take the nearest unused
 * document showing that folder. Windows that closely resemble documents of two folders are then
 * set aside as ambiguous. The rest are paired greedily, preferring a matching title and then a
 * smaller frame distance. A window left without a document gets no entry in the result.
 */
#include "windowsystem/finder_window_matching.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/text_folding.h"
#include "model/url.h"

namespace stowmere {
namespace {

// Total frame difference, summed over all four edges, at or under which a same-titled document
// counts as a lookalike.
constexpr double kAmbiguityDistance = 1.0;

}  // namespace

double frameDistance(const WindowFrame& a, const WindowFrame& b) {
  // Manhattan distance over position and size, e.g. (0,0,100,100) against (1,0,100,102) gives
  // 1+0+0+2 = 3.
  return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.w - b.w) + std::abs(a.h - b.h);
}

FinderWindowDocumentMatcher::Result FinderWindowDocumentMatcher::match(
    const std::vector<ManagedWindow>& windows, const std::vector<FinderWindowDocument>& documents,
    const std::map<std::int64_t, std::string>& known) {
  Result result;
  std::set<std::int64_t> matched;
  std::vector<bool> used(documents.size(), false);

  std::vector<std::string> documentURLs, documentTitles;
  for (const auto& document : documents) {
    // URLs are normalized and titles folded once, so every comparison below uses the same forms.
    documentURLs.push_back(normalizedURLString(document.documentURL));
    documentTitles.push_back(foldedTitle(document.title));
  }

  // Windows whose folder is known take the nearest document showing that folder.
  for (const auto& window : windows) {
    const auto knownURL = known.find(window.id);
    if (knownURL == known.end()) continue;
    const std::string wanted = normalizedURLString(knownURL->second);
    std::optional<std::size_t> best;
    for (std::size_t d = 0; d < documents.size(); ++d) {
      if (used[d] || documentURLs[d] != wanted) continue;
      // The strict less-than keeps the earlier document when two distances tie.
      if (!best || frameDistance(window.frame, documents[d].frame) <
                       frameDistance(window.frame, documents[*best].frame)) {
        best = d;
      }
    }
    if (best) {
      matched.insert(window.id);
      used[*best] = true;
      // Stores the known URL as given, not its normalized form.
      result.folders[window.id] = knownURL->second;
    }
  }

  // A window that looks exactly like documents of two different folders can't be told apart.
  std::vector<std::string> windowTitles;
  for (const auto& window : windows) {
    // Pushed for every window before the skip, so `windowTitles[w]` lines up with `windows[w]` in
    // the candidate pass.
    windowTitles.push_back(foldedTitle(window.title));
    if (matched.count(window.id)) continue;
    std::set<std::string> lookalikeFolders;
    for (std::size_t d = 0; d < documents.size(); ++d) {
      if (!used[d] && documentTitles[d] == windowTitles.back() &&
          frameDistance(window.frame, documents[d].frame) <= kAmbiguityDistance) {
        lookalikeFolders.insert(documentURLs[d]);
      }
    }
    // Two documents showing the same folder make one lookalike, not an ambiguity.
    if (lookalikeFolders.size() > 1) result.ambiguous.insert(window.id);
  }

  // Every remaining pair is a candidate; the best ones are assigned first.
  std::vector<Candidate> candidates;
  for (std::size_t w = 0; w < windows.size(); ++w) {
    const auto& window = windows[w];
    if (matched.count(window.id) || result.ambiguous.count(window.id)) continue;
    for (std::size_t d = 0; d < documents.size(); ++d) {
      if (used[d]) continue;
      candidates.push_back({window.id, static_cast<std::int64_t>(d),
                            windowTitles[w] == documentTitles[d],
                            frameDistance(window.frame, documents[d].frame)});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     // A title match beats any distance. For example, a same-titled document 50
                     // away wins over an untitled one at distance 0.
                     if (a.titleMatches != b.titleMatches) return a.titleMatches;
                     if (a.frameDistance != b.frameDistance)
                       return a.frameDistance < b.frameDistance;
                     // Window ID and then document index break remaining ties, so the outcome does
                     // not depend on input order.
                     if (a.windowID != b.windowID) return a.windowID < b.windowID;
                     return a.documentIndex < b.documentIndex;
                   });
  for (const auto& candidate : candidates) {
    const auto d = static_cast<std::size_t>(candidate.documentIndex);
    // Greedy: a pair is skipped once its window or its document has already been taken by a
    // better-ranked pair.
    if (matched.count(candidate.windowID) || used[d]) continue;
    result.folders[candidate.windowID] = documents[d].documentURL;
    matched.insert(candidate.windowID);
    used[d] = true;
  }
  return result;
}

}  // namespace stowmere

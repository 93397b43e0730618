#include "capture/finder_window_documents.h"

#include <algorithm>
#include <cmath>

#include "model/errors.h"
#include "model/text_folding.h"
#include "model/url.h"

namespace stowmere {
namespace {

constexpr std::int64_t kAutomationNotPermitted = -1743;
constexpr double kAmbiguityDistance = 1.0;

// One item of Finder's reply as a document, or nothing when it doesn't describe one.
std::optional<FinderWindowDocument> documentFromItem(const AppleEventDescriptor& item) {
  if (item.items.size() <= 5) return std::nullopt;
  const auto& title = item.items[0].stringValue;
  const auto& urlText = item.items[1].stringValue;
  if (!title || !urlText) return std::nullopt;
  const auto url = Url::parse(*urlText);
  if (!url || !url->isFileURL()) return std::nullopt;
  const double left = item.items[2].int32Value, top = item.items[3].int32Value;
  const double right = item.items[4].int32Value, bottom = item.items[5].int32Value;
  if (!(left < right) || !(top < bottom)) return std::nullopt;
  return FinderWindowDocument{*title, {left, top, right - left, bottom - top}, url->absoluteString};
}

}  // namespace

const std::string_view AppleScriptFinderWindowDocumentProvider::kScript =
    "tell application \"Finder\"\n"
    "    set windowDocuments to {}\n"
    "    repeat with windowIndex from 1 to count of Finder windows\n"
    "        set finderWindow to Finder window windowIndex\n"
    "        set windowBounds to bounds of finderWindow\n"
    "        set targetURL to URL of (target of finderWindow)\n"
    "        set end of windowDocuments to {name of finderWindow, targetURL, item 1 of "
    "windowBounds, "
    "item 2 of windowBounds, item 3 of windowBounds, item 4 of windowBounds}\n"
    "    end repeat\n"
    "    return windowDocuments\n"
    "end tell";

std::vector<FinderWindowDocument> AppleScriptFinderWindowDocumentProvider::finderWindowDocuments() {
  const auto outcome = runner_.run(std::string(kScript));
  if (const auto* failure = std::get_if<AppleScriptFailure>(&outcome)) {
    if (failure->kind == AppleScriptFailure::Kind::executionFailed &&
        failure->errorNumber == kAutomationNotPermitted) {
      throw StowmereError::of(StowmereError::Case::finderAutomationPermissionMissing);
    }
    throw StowmereError::of(StowmereError::Case::finderFolderReadFailed);
  }
  std::vector<FinderWindowDocument> documents;
  for (const auto& item : std::get<AppleEventDescriptor>(outcome).items) {
    if (auto document = documentFromItem(item)) documents.push_back(std::move(*document));
  }
  return documents;
}

double frameDistance(const WindowFrame& a, const WindowFrame& b) {
  return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.w - b.w) + std::abs(a.h - b.h);
}

std::optional<std::string> ownFolderURL(const ManagedWindow& window) {
  if (!window.documentURL) return std::nullopt;
  const auto url = Url::parse(*window.documentURL);
  if (!url || !url->isFileURL()) return std::nullopt;
  return url->absoluteString;
}

FinderWindowDocumentMatcher::Result FinderWindowDocumentMatcher::match(
    const std::vector<ManagedWindow>& windows, const std::vector<FinderWindowDocument>& documents,
    const std::map<std::int64_t, std::string>& known) {
  Result result;
  std::set<std::int64_t> matched;
  std::vector<bool> used(documents.size(), false);

  std::vector<std::string> documentURLs, documentTitles;
  for (const auto& document : documents) {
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
      if (!best || frameDistance(window.frame, documents[d].frame) <
                       frameDistance(window.frame, documents[*best].frame)) {
        best = d;
      }
    }
    if (best) {
      matched.insert(window.id);
      used[*best] = true;
      result.folders[window.id] = knownURL->second;
    }
  }

  // A window that looks exactly like documents of two different folders can't be told apart.
  std::vector<std::string> windowTitles;
  for (const auto& window : windows) {
    windowTitles.push_back(foldedTitle(window.title));
    if (matched.count(window.id)) continue;
    std::set<std::string> lookalikeFolders;
    for (std::size_t d = 0; d < documents.size(); ++d) {
      if (!used[d] && documentTitles[d] == windowTitles.back() &&
          frameDistance(window.frame, documents[d].frame) <= kAmbiguityDistance) {
        lookalikeFolders.insert(documentURLs[d]);
      }
    }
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
                     if (a.titleMatches != b.titleMatches) return a.titleMatches;
                     if (a.frameDistance != b.frameDistance)
                       return a.frameDistance < b.frameDistance;
                     if (a.windowID != b.windowID) return a.windowID < b.windowID;
                     return a.documentIndex < b.documentIndex;
                   });
  for (const auto& candidate : candidates) {
    const auto d = static_cast<std::size_t>(candidate.documentIndex);
    if (matched.count(candidate.windowID) || used[d]) continue;
    result.folders[candidate.windowID] = documents[d].documentURL;
    matched.insert(candidate.windowID);
    used[d] = true;
  }
  return result;
}

std::map<std::int64_t, std::string> finderFolderMap(const std::vector<ManagedWindow>& finderWindows,
                                                    FinderWindowDocumentProviding& provider) {
  std::map<std::int64_t, std::string> known;
  for (const auto& window : finderWindows) {
    if (auto folder = ownFolderURL(window)) known[window.id] = std::move(*folder);
  }
  // Finder is asked only when some window doesn't say its folder itself.
  if (known.size() == finderWindows.size()) return {};

  const auto documents = provider.finderWindowDocuments();
  auto result = FinderWindowDocumentMatcher::match(finderWindows, documents, known);
  for (const auto& window : finderWindows) {
    if (known.count(window.id)) continue;
    if (result.ambiguous.count(window.id)) {
      throw StowmereError::of(StowmereError::Case::finderWindowMatchAmbiguous);
    }
    if (!result.folders.count(window.id)) {
      throw StowmereError::of(StowmereError::Case::finderFolderReadFailed);
    }
  }
  return std::move(result.folders);
}

}  // namespace stowmere

/*
 * Finds the folder each Finder window shows. finderFolderMap first takes the folders windows
 * report themselves through ownFolderURL. Only when some window lacks one does it ask the
 * provider, whose script reply items become FinderWindowDocuments, and then it leaves the pairing
 * to FinderWindowDocumentMatcher. Any window still without a folder fails the whole call.
 */
#include "capture/finder_window_documents.h"

#include "model/errors.h"
#include "model/url.h"
#include "windowsystem/finder_window_matching.h"

namespace stowmere {
namespace {

constexpr std::int64_t kAutomationNotPermitted = -1743;

// One item of Finder's reply as a document, or nothing when it doesn't describe one.
std::optional<FinderWindowDocument> documentFromItem(const AppleEventDescriptor& item) {
  // An item needs at least six values: title, URL, then the bounds left, top, right and bottom.
  if (item.items.size() <= 5) return std::nullopt;
  const auto& title = item.items[0].stringValue;
  const auto& urlText = item.items[1].stringValue;
  if (!title || !urlText) return std::nullopt;
  const auto url = Url::parse(*urlText);
  if (!url || !url->isFileURL()) return std::nullopt;
  const double left = item.items[2].int32Value, top = item.items[3].int32Value;
  const double right = item.items[4].int32Value, bottom = item.items[5].int32Value;
  if (!(left < right) || !(top < bottom)) return std::nullopt;
  // Bounds become origin and size: {100, 50, 900, 650} gives x 100, y 50, width 800, height 600.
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
  // Only an execution failure carrying kAutomationNotPermitted maps to the permission case. Every
  // other failure becomes finderFolderReadFailed.
  if (const auto* failure = std::get_if<AppleScriptFailure>(&outcome)) {
    if (failure->kind == AppleScriptFailure::Kind::executionFailed &&
        failure->errorNumber == kAutomationNotPermitted) {
      throw StowmereError::of(StowmereError::Case::finderAutomationPermissionMissing);
    }
    throw StowmereError::of(StowmereError::Case::finderFolderReadFailed);
  }
  std::vector<FinderWindowDocument> documents;
  // Reply items that don't describe a usable document are skipped without any error.
  for (const auto& item : std::get<AppleEventDescriptor>(outcome).items) {
    if (auto document = documentFromItem(item)) documents.push_back(std::move(*document));
  }
  return documents;
}

std::optional<std::string> ownFolderURL(const ManagedWindow& window) {
  if (!window.documentURL) return std::nullopt;
  const auto url = Url::parse(*window.documentURL);
  if (!url || !url->isFileURL()) return std::nullopt;
  return url->absoluteString;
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
  // Windows are checked in input order, so the first unresolved one decides which error is thrown.
  // Ambiguity is tested before a missing match.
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

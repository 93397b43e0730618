/*
 * Walks the Dock's and WindowManager's accessibility trees breadth first, starting from their
 * application elements. It reads each element's attributes once and keeps snapshots only of
 * pressable elements or those carrying the add identifier. Each queue entry carries the ancestor
 * identifiers and display number inherited from above, and an "mc.display" element sets the
 * display number for itself and its subtree. The walk returns, beside the snapshots, a map from
 * nodeID back to the live element, so a snapshot chosen by the locator can be pressed.
 */
#include "restore/mission_control/control_walk.h"

#include <deque>
#include <string>
#include <unordered_set>

namespace stowmere {
namespace {

// The context a child inherits from its parent: which provider it belongs to, the non-empty
// identifiers above it and the nearest display number.
struct QueuedElement {
  AccessibilityElement element;
  MissionControlProvider provider = MissionControlProvider::dock;
  std::vector<std::string> ancestorIdentifiers;
  std::optional<std::int64_t> displayID;
};

// Yields a value only when the attribute exists and holds exactly T; a missing attribute or one of
// another type gives nothing.
template <typename T>
std::optional<T> read(AccessibilityElementAccessing& accessibility,
                      const AccessibilityElement& element, const char* name) {
  auto value = accessibility.attribute(element, name);
  if (!value) return std::nullopt;
  if (auto* typed = std::get_if<T>(&*value)) return std::move(*typed);
  return std::nullopt;
}

std::optional<WindowFrame> frameOf(AccessibilityElementAccessing& accessibility,
                                   const AccessibilityElement& element) {
  const auto position = read<AccessibilityPoint>(accessibility, element, "AXPosition");
  const auto size = read<AccessibilitySize>(accessibility, element, "AXSize");
  // The negated comparisons also reject NaN sizes, so a frame exists only with a real positive
  // width and height.
  if (!position || !size || !(size->width > 0) || !(size->height > 0)) return std::nullopt;
  return WindowFrame{position->x, position->y, size->width, size->height};
}

std::string semanticTextOf(AccessibilityElementAccessing& accessibility,
                           const AccessibilityElement& element,
                           const std::optional<std::string>& identifier) {
  // The identifier comes first, then each non-empty attribute after one space, so "mc.spaces.add"
  // with description "Add" becomes "mc.spaces.add Add".
  std::string text = identifier.value_or("");
  for (const char* name : {"AXDescription", "AXTitle", "AXHelp", "AXRoleDescription"}) {
    const auto value = read<std::string>(accessibility, element, name);
    if (!value || value->empty()) continue;
    if (!text.empty()) text += ' ';
    text += *value;
  }
  return text;
}

}  // namespace

const char* bundleIdentifier(MissionControlProvider provider) {
  return provider == MissionControlProvider::dock ? "com.apple.dock" : "com.apple.WindowManager";
}

std::optional<ControlWalk> collectControlSnapshots(AccessibilityElementAccessing& accessibility) {
  std::deque<QueuedElement> queue;
  // All application elements are queued before any child, the Dock's first, so nodeIDs follow
  // breadth-first order across both trees.
  for (const auto provider :
       {MissionControlProvider::dock, MissionControlProvider::windowManager}) {
    for (auto& application : accessibility.applicationElements(bundleIdentifier(provider))) {
      queue.push_back({std::move(application), provider, {}, std::nullopt});
    }
  }
  // No application element from either process means there is nothing to walk.
  if (queue.empty()) return std::nullopt;

  ControlWalk walk;
  std::unordered_set<AccessibilityElement> visited;
  std::int64_t nextNodeID = 0;
  while (!queue.empty()) {
    // Checked before each pop, so once 5000 distinct elements have been visited with entries still
    // queued, the whole walk is discarded, even if the remaining entries are duplicates.
    if (visited.size() >= kMaximumWalkedElements) return std::nullopt;
    QueuedElement entry = std::move(queue.front());
    queue.pop_front();
    // An element reached twice is snapshotted only the first time, with the ancestors and display
    // of the first path that reached it.
    if (!visited.insert(entry.element).second) continue;

    const auto identifier = read<std::string>(accessibility, entry.element, "AXIdentifier");
    const std::string normalizedIdentifier = normalizedText(identifier.value_or(""));
    // Only an "mc.display" element with a readable integer "AXDisplayID" replaces the inherited
    // number; otherwise the parent's number stays.
    if (normalizedIdentifier == "mc.display") {
      if (const auto number = read<std::int64_t>(accessibility, entry.element, "AXDisplayID")) {
        entry.displayID = number;
      }
    }
    std::vector<AccessibilityElement> children;
    // Children from the three attributes are concatenated and may repeat; the visited set drops
    // repeats when they are popped.
    for (const char* name : {"AXChildren", "AXVisibleChildren", "AXContents"}) {
      auto list = read<std::vector<AccessibilityElement>>(accessibility, entry.element, name);
      if (list) children.insert(children.end(), list->begin(), list->end());
    }

    MissionControlControlSnapshot snapshot;
    // Counted over every visited element, kept or not, so the nodeIDs of kept snapshots have gaps.
    snapshot.nodeID = nextNodeID++;
    snapshot.provider = entry.provider;
    snapshot.identifier = identifier;
    // Ancestors exclude the element's own identifier; it is added only for the children below.
    snapshot.ancestorIdentifiers = entry.ancestorIdentifiers;
    snapshot.displayID = entry.displayID;
    snapshot.role = read<std::string>(accessibility, entry.element, "AXRole");
    snapshot.semanticText = semanticTextOf(accessibility, entry.element, identifier);
    snapshot.frame = frameOf(accessibility, entry.element);
    // Dock elements that don't say are enabled; WindowManager's are not trusted without it.
    snapshot.isEnabled = read<bool>(accessibility, entry.element, "AXEnabled")
                             .value_or(entry.provider == MissionControlProvider::dock);
    for (auto& action : accessibility.actionNames(entry.element)) {
      snapshot.actions.insert(std::move(action));
    }
    // Counts every entry gathered from the three attributes, repeats included.
    snapshot.childCount = static_cast<std::int64_t>(children.size());

    auto ancestors = entry.ancestorIdentifiers;
    if (identifier && !identifier->empty()) ancestors.push_back(*identifier);
    for (auto& child : children) {
      queue.push_back({std::move(child), entry.provider, ancestors, entry.displayID});
    }
    // Only kept elements enter the map, so every snapshot's nodeID resolves to its element.
    if (snapshot.actions.contains("AXPress") || normalizedIdentifier == "mc.spaces.add") {
      walk.elements.emplace(snapshot.nodeID, entry.element);
      walk.snapshots.push_back(std::move(snapshot));
    }
  }
  return walk;
}

}  // namespace stowmere

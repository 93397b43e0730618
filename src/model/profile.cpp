/*
 * Derives display facts from a saved layout. Each query reads the display entries when there are
 * any and otherwise falls back to the placements, so first-version files, which have no display
 * entries, still answer. displaySignature is built on displayUUIDs, and totalSpaceCount on
 * spaceCountsByDisplay.
 */
#include "model/profile.h"

#include <algorithm>
#include <numeric>

namespace stowmere {

// The display's origin is subtracted before dividing. For example, a window at x 1500 on a display
// at x 1440 with width 1440 gives x = (1500 − 1440) / 1440 ≈ 0.042.
NormalizedFrame normalizedFrame(const WindowFrame& frame, const WindowFrame& display) {
  return {(frame.x - display.x) / display.w, (frame.y - display.y) / display.h, frame.w / display.w,
          frame.h / display.h};
}

std::set<std::string> StowmereProfile::displayUUIDs() const {
  std::set<std::string> uuids;
  if (!displayLayouts.empty()) {
    for (const auto& display : displayLayouts) uuids.insert(display.uuid);
  } else {
    for (const auto& placement : placements) uuids.insert(placement.displayUUID);
  }
  return uuids;
}

std::string StowmereProfile::displaySignature() const {
  std::string signature;
  for (const auto& uuid : displayUUIDs()) {  // std::set iterates in ascending byte order
    if (!signature.empty()) signature += '|';
    signature += uuid;
  }
  return signature;
}

std::map<std::string, std::int64_t> StowmereProfile::spaceCountsByDisplay() const {
  std::map<std::string, std::int64_t> counts;
  // When a UUID appears more than once, the largest count wins. Placements on Desktops 1, 3 and 2
  // of one display give 3.
  auto keepLargest = [&counts](const std::string& uuid, std::int64_t count) {
    auto [it, inserted] = counts.try_emplace(uuid, count);
    if (!inserted) it->second = std::max(it->second, count);
  };
  if (!displayLayouts.empty()) {
    for (const auto& display : displayLayouts) keepLargest(display.uuid, display.normalSpaceCount);
  } else {
    for (const auto& placement : placements)
      keepLargest(placement.displayUUID, placement.spaceOrdinal);
  }
  return counts;
}

// Sums the per-display maxima, so a UUID listed twice is counted only once.
std::int64_t StowmereProfile::totalSpaceCount() const {
  const auto counts = spaceCountsByDisplay();
  return std::accumulate(counts.begin(), counts.end(), std::int64_t{0},
                         [](std::int64_t sum, const auto& entry) { return sum + entry.second; });
}

}  // namespace stowmere

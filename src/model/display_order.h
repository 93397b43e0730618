#pragma once

// The order in which every window system lists and numbers its displays: the main display first,
// then the others from left to right, and those in one column from top to bottom. A display's
// index (1-based) is its place in this order.

#include <algorithm>
#include <vector>

#include "model/profile.h"
#include "model/snapshot.h"

namespace stowmere {

// Sorts `displays` into display order, keeping the order they came in where the rule can't tell
// two apart. `isMain(display)` and `frameOf(display)` read each one.
template <typename Display, typename IsMain, typename FrameOf>
void sortInDisplayOrder(std::vector<Display>& displays, IsMain isMain, FrameOf frameOf) {
  std::stable_sort(displays.begin(), displays.end(), [&](const Display& a, const Display& b) {
    const bool aIsMain = isMain(a);
    if (aIsMain != isMain(b)) return aIsMain;
    const WindowFrame& first = frameOf(a);
    const WindowFrame& second = frameOf(b);
    if (first.x != second.x) return first.x < second.x;
    return first.y < second.y;
  });
}

// `displays` in display order with their indices numbered from 1. When none of them is the main
// display, the first in that order becomes it, so that a list always has one.
std::vector<DisplayDescriptor> inDisplayOrder(std::vector<DisplayDescriptor> displays);

}  // namespace stowmere

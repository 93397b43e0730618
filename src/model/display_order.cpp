/*
 * Puts the displays into display order and numbers them from 1. When no display is marked main,
 * the first one is marked main.
 */
#include "model/display_order.h"

namespace stowmere {

std::vector<DisplayDescriptor> inDisplayOrder(std::vector<DisplayDescriptor> displays) {
  sortInDisplayOrder(
      displays, [](const DisplayDescriptor& display) { return display.isMain; },
      [](const DisplayDescriptor& display) -> const WindowFrame& { return display.frame; });
  // After sorting, a main display, if there is one, comes first.
  const bool hasMain = !displays.empty() && displays.front().isMain;
  for (std::size_t i = 0; i < displays.size(); ++i) {
    displays[i].index = static_cast<std::int64_t>(i) + 1;
    if (!hasMain) displays[i].isMain = i == 0;
  }
  return displays;
}

}  // namespace stowmere

/*
 * Maps the name a window manager reports to a description that carries a user-facing limitation
 * only for names in the tiling list.
 */
#include "windowsystem/window_manager.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "model/localization.h"

namespace stowmere {

WindowManagerDescription describeWindowManager(const std::optional<std::string>& name) {
  // By the exact name each gives itself in `_NET_WM_NAME`.
  static constexpr std::array<std::string_view, 1> tiling{"i3"};
  WindowManagerDescription description{name, std::nullopt};
  // The comparison is exact and case-sensitive: "I3" gets no limitation, and neither does a
  // missing name.
  if (name && std::find(tiling.begin(), tiling.end(), *name) != tiling.end()) {
    description.limitation = localized(
        "{} is a tiling window manager: it places tiled windows itself, so Stowmere can place "
        "only floating windows.",
        *name);
  }
  return description;
}

}  // namespace stowmere

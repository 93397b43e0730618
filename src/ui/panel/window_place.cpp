/*
 * Saves and restores a window's frame as a four-number preference string.
 * WindowPlaceMemory::remember formats a place with formatWindowPlace and writes it under its key.
 * recall reads the value back, parses it with parseWindowPlace and passes it through
 * reachablePlace, so a stored frame is reused only when its title bar can still be grabbed on one
 * of the current screens.
 */
#include "ui/panel/window_place.h"

#include <algorithm>
#include <charconv>

#include "model/errors.h"

namespace stowmere::ui {
namespace {

// How much of the top edge must lie on a screen: enough to take hold of the title bar.
constexpr int kReachableWidth = 80;
constexpr int kReachableHeight = 20;

}  // namespace

std::string formatWindowPlace(const WindowPlace& place) {
  return std::to_string(place.x) + ' ' + std::to_string(place.y) + ' ' +
         std::to_string(place.width) + ' ' + std::to_string(place.height);
}

// Accepts exactly four integers separated by single spaces, with nothing before or after them. "10
// -20 800 600" parses, while "10 20 800", "10  20 800 600" or an out-of-range number give nothing.
std::optional<WindowPlace> parseWindowPlace(std::string_view text) {
  int values[4] = {};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at == end || *at != ' ') return std::nullopt;
      ++at;
    }
    const auto [next, error] = std::from_chars(at, end, values[i]);
    if (error != std::errc()) return std::nullopt;
    at = next;
  }
  if (at != end || values[2] <= 0 || values[3] <= 0) return std::nullopt;
  return WindowPlace{values[0], values[1], values[2], values[3]};
}

std::optional<WindowPlace> reachablePlace(const WindowPlace& place,
                                          const std::vector<WindowPlace>& screens) {
  // In 64 bits: a stored place may hold any int.
  const std::int64_t left = place.x, right = std::int64_t{place.x} + place.width;
  const std::int64_t top = place.y, edge = std::int64_t{place.y} + kReachableHeight;
  for (const auto& screen : screens) {
    const std::int64_t screenRight = std::int64_t{screen.x} + screen.width;
    const std::int64_t screenBottom = std::int64_t{screen.y} + screen.height;
    // Horizontal overlap of window and screen. For a window at x 100, width 500 on a screen at x
    // 0, width 1440, it is min(600, 1440) − 100 = 500, enough against 80; a negative result means
    // no overlap.
    const auto across = std::min(right, screenRight) - std::max(left, std::int64_t{screen.x});
    const bool topOnScreen = top >= screen.y && edge <= screenBottom;
    if (topOnScreen && across >= kReachableWidth) return place;
  }
  return std::nullopt;
}

std::optional<WindowPlace> WindowPlaceMemory::recall(
    const std::vector<WindowPlace>& screens) const {
  const auto stored = preferences_.value(key_);
  // A stored value of a type other than a string counts as none.
  const auto* text = stored ? std::get_if<std::string>(&*stored) : nullptr;
  if (text == nullptr) return std::nullopt;
  const auto place = parseWindowPlace(*text);
  return place ? reachablePlace(*place, screens) : std::nullopt;
}

void WindowPlaceMemory::remember(const WindowPlace& place) {
  try {
    preferences_.setValue(key_, formatWindowPlace(place));
  } catch (const Failure&) {
    // Only the place is lost (see the header).
  }
}

}  // namespace stowmere::ui

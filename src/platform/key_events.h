#pragma once

// Synthetic key presses, as if typed on the keyboard (CGEvent posted to the HID event tap on
// macOS). Each press is a key-down followed by a key-up, both carrying the same modifier flags
// and the same source user data, which lets this process recognise its own keys elsewhere.

#include <cstdint>

namespace stowmere {

struct KeyPress {
  std::uint16_t keyCode = 0;        // the virtual key code
  std::uint64_t flags = 0;          // modifier flags; 0 for none
  std::int64_t sourceUserData = 0;  // the events' source user data field
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// The source user data this application puts on every key it synthesises (while it drives the
// system's own controls), so that such a key, an Escape above all, is not taken for the user's.
inline constexpr std::int64_t kSynthesizedKeyEventMarker = 0x504B4559;

class KeyEventPosting {
 public:
  virtual ~KeyEventPosting() = default;
  virtual void postKeyPress(const KeyPress& press) = 0;
};

}  // namespace stowmere

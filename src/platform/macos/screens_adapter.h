#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/screens.h"

namespace stowmere {

// NSScreen behind the screens port (Apple only): each screen's display number, display UUID,
// name, frames and scale, turned into top-left coordinates by `describeReportedScreens`.
class AppKitScreens final : public ScreenReading {
 public:
  std::vector<ScreenDescription> screens() override;
  bool displaysHaveSeparateSpaces() override;
};

// The display's UUID as CFUUIDCreateString writes it (upper-case hexadecimal with dashes), from
// CGDisplayCreateUUIDFromDisplayID; nothing when the system has none for the display.
std::optional<std::string> displayUUID(std::uint32_t displayNumber);

}  // namespace stowmere

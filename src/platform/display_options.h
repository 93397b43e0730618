#pragma once

// The user's wishes for how the screen moves and looks, which the restore overlay honours: less
// motion (no fades) and less transparency (an opaque backdrop). On the Mac they are the system's
// accessibility display options; on a Linux desktop they are the desktop's own settings, read
// through the settings portal (below).

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace stowmere {

struct DisplayOptions {
  bool reduceMotion = false;
  bool reduceTransparency = false;
  friend bool operator==(const DisplayOptions&, const DisplayOptions&) = default;
};

class DisplayOptionsReading {
 public:
  virtual ~DisplayOptionsReading() = default;
  // The options now; cheap, so a view may ask each time it draws.
  virtual DisplayOptions displayOptions() = 0;
};

// One desktop setting as the settings portal gives it: (namespace, key) → value.
using DesktopSettingKey = std::pair<std::string, std::string>;
using DesktopSettingValue = std::variant<std::monostate, bool, double, std::int64_t, std::string>;
using DesktopSettings = std::map<DesktopSettingKey, DesktopSettingValue>;

// The desktop settings that tell the options, for asking the portal about and watching.
const std::vector<DesktopSettingKey>& displayOptionSettings();

// The options the settings tell: animations turned off in GNOME ("enable-animations" false) or in
// Plasma (an animation speed factor of 0) reduce motion; high contrast (the portal's own
// "contrast" 1, or GNOME's accessibility switch) reduces transparency. A setting that is missing
// or of another type tells nothing.
DisplayOptions displayOptionsFrom(const DesktopSettings& settings);

}  // namespace stowmere

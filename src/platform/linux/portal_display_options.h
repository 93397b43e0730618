#pragma once

// The display options of a Linux desktop, from the settings portal (org.freedesktop.portal.Settings
// on the session bus, which GNOME's, Plasma's and the other desktops' portals answer): each
// setting that tells them is asked for once, without waiting, and then followed through the
// portal's SettingChanged signal. Until the portal answers, and where there is none, nothing is
// reduced.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_options.h"

struct sd_bus;
struct sd_bus_slot;

namespace stowmere {

class SdEventLoop;

class PortalDisplayOptions final : public DisplayOptionsReading {
 public:
  // Connects to the bus at `busAddress` ("unix:path=…"; the user's session bus when nothing).
  // Null when there is no such bus. Loop thread only; destroy it before `loop`.
  static std::unique_ptr<PortalDisplayOptions> connect(
      SdEventLoop& loop, const std::optional<std::string>& busAddress = std::nullopt);
  ~PortalDisplayOptions() override;
  PortalDisplayOptions(const PortalDisplayOptions&) = delete;
  PortalDisplayOptions& operator=(const PortalDisplayOptions&) = delete;

  DisplayOptions displayOptions() override { return displayOptionsFrom(settings_); }

 private:
  struct Callbacks;
  struct PendingRead;
  explicit PortalDisplayOptions(sd_bus* bus);

  sd_bus* bus_;
  sd_bus_slot* changes_ = nullptr;
  // The first reads of the settings, each with the key its answer is for.
  std::vector<std::unique_ptr<PendingRead>> reads_;
  std::vector<sd_bus_slot*> slots_;
  DesktopSettings settings_;
};

}  // namespace stowmere

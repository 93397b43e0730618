#pragma once

// Who a display is, from what RandR tells about it: its EDID (the block every monitor reports
// about itself) and the connector it hangs on. Layouts store display UUIDs, so the UUID must come
// out the same every time the same monitor is read, across restarts and reconnections.
//
// The UUID is name-based (RFC 4122 version 5: SHA-1 over a fixed namespace and a name), written
// upper-case with dashes. The name is "edid:VVV:PPPP:SSSSSSSS" from the EDID's manufacturer,
// product code and serial number. Monitors of one model without a serial number can't be told
// apart by their EDID, so an EDID without a serial gets the connector's name added ("…@HDMI-1"):
// two of them stay distinct, and each keeps its UUID while it stays on its connector, whatever
// else is plugged in or out. Without an EDID the name is "output:NAME" from the RandR monitor's
// name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace stowmere::x11 {

// The parts of an EDID that say which monitor it is.
struct EdidIdentity {
  std::string manufacturer;                // three letters ("DEL")
  std::uint16_t product = 0;               // the manufacturer's product code
  std::uint32_t serial = 0;                // 0 when the monitor reports none
  std::optional<std::string> monitorName;  // the display-name descriptor (tag 0xFC), trimmed
  friend bool operator==(const EdidIdentity&, const EdidIdentity&) = default;
};

// Nothing for a block that is not an EDID (too short, wrong header).
std::optional<EdidIdentity> parseEdid(std::span<const std::uint8_t> edid);

// One display as read: the RandR monitor's name, its connector (output) name and its EDID.
struct DisplaySource {
  std::string monitorName;
  std::string connectorName;  // empty for a monitor without an output
  std::optional<EdidIdentity> edid;
};

struct DisplayIdentity {
  std::string uuid;  // upper-case hexadecimal with dashes
  std::string name;  // the EDID's monitor name, else the monitor's name
  friend bool operator==(const DisplayIdentity&, const DisplayIdentity&) = default;
};

DisplayIdentity identifyDisplay(const DisplaySource& display);

// The version-5 UUID of `name` in Stowmere's display namespace.
std::string nameBasedUuid(const std::string& name);

}  // namespace stowmere::x11

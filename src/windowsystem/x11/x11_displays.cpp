/*
 * Reads the active RandR 1.5 monitors and turns each into a Monitor with an identity-derived UUID
 * and name. It then shifts every frame so the origin is the top-left of the first display in
 * display order. All name, output-info and EDID requests are queued in a first pass, and every
 * reply is read in a second, so the round trips overlap. inDisplayOrder decides the order, and its
 * front entry sets the origin.
 */
#include "windowsystem/x11/x11_displays.h"

#include <algorithm>

#include "model/display_order.h"
#include "model/errors.h"
#include "windowsystem/window_system_controlling.h"
#include "windowsystem/x11/display_identity.h"

namespace stowmere::x11 {
namespace {

[[noreturn]] void unreadable() {
  throw StowmereError::windowSystemOperationFailed(windowSystemMessages::displaysUnreadable());
}

// Gives an empty name when no reply arrives, so the monitor is still read.
std::string atomName(xcb_connection_t* c, xcb_get_atom_name_cookie_t cookie) {
  Reply<xcb_get_atom_name_reply_t> reply{xcb_get_atom_name_reply(c, cookie, nullptr)};
  if (!reply) return {};
  return {xcb_get_atom_name_name(reply.get()),
          static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get()))};
}

}  // namespace

MonitorReading readMonitors(X11Connection& connection) {
  auto* c = connection.get();
  Reply<xcb_randr_get_monitors_reply_t> monitors{
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, connection.root(), 1), nullptr)};
  if (!monitors || monitors->nMonitors == 0) unreadable();

  // Holds a monitor's info with the cookies of its queued requests. The output and edid cookies
  // are valid only when hasOutput is set.
  struct Pending {
    xcb_randr_monitor_info_t info;
    xcb_get_atom_name_cookie_t name;
    bool hasOutput = false;
    xcb_randr_get_output_info_cookie_t output{};
    xcb_randr_get_output_property_cookie_t edid{};
  };
  std::vector<Pending> pending;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
       xcb_randr_monitor_info_next(&it)) {
    Pending p{*it.data, xcb_get_atom_name(c, it.data->name)};
    if (xcb_randr_monitor_info_outputs_length(it.data) > 0) {
      // Only the monitor's first output is queried; any further outputs are not looked at.
      const auto output = xcb_randr_monitor_info_outputs(it.data)[0];
      p.hasOutput = true;
      // Output info and EDID are requested for the same output. The property length of 32 is
      // counted in 4-byte units, so it asks for 128 bytes.
      p.output = xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME);
      // An EDID block is 128 bytes, with extensions 256 or more; the first 128 are enough.
      p.edid = xcb_randr_get_output_property(c, output, connection.edidAtom(), XCB_ATOM_ANY, 0, 32,
                                             0, 0);
    }
    pending.push_back(p);
  }

  MonitorReading reading;
  std::vector<Monitor> found;
  for (auto& p : pending) {
    DisplaySource source;
    source.monitorName = atomName(c, p.name);
    if (p.hasOutput) {
      Reply<xcb_randr_get_output_info_reply_t> output{
          xcb_randr_get_output_info_reply(c, p.output, nullptr)};
      if (output) {
        source.connectorName.assign(
            reinterpret_cast<const char*>(xcb_randr_get_output_info_name(output.get())),
            static_cast<std::size_t>(xcb_randr_get_output_info_name_length(output.get())));
      }
      Reply<xcb_randr_get_output_property_reply_t> edid{
          xcb_randr_get_output_property_reply(c, p.edid, nullptr)};
      // Only 8-bit property data is parsed as EDID. A missing property or any other format leaves
      // source.edid as it was default-constructed.
      if (edid && edid->format == 8) {
        const auto* data = xcb_randr_get_output_property_data(edid.get());
        const auto length = xcb_randr_get_output_property_data_length(edid.get());
        source.edid = parseEdid({data, static_cast<std::size_t>(length)});
      }
    }
    const auto identity = identifyDisplay(source);
    Monitor monitor;
    // The id is the monitor's name atom, which Space ids are built from.
    monitor.descriptor.id = p.info.name;
    monitor.descriptor.uuid = identity.uuid;
    monitor.descriptor.frame = {static_cast<double>(p.info.x), static_cast<double>(p.info.y),
                                static_cast<double>(p.info.width),
                                static_cast<double>(p.info.height)};
    monitor.descriptor.isMain = p.info.primary != 0;
    monitor.name = identity.name;
    found.push_back(std::move(monitor));
  }

  std::vector<DisplayDescriptor> descriptors;
  for (const auto& monitor : found) descriptors.push_back(monitor.descriptor);
  descriptors = inDisplayOrder(std::move(descriptors));
  // The ordered list is not empty, because a reply with no monitors was rejected above.
  const auto& main = descriptors.front();
  reading.origin = {static_cast<std::int64_t>(main.frame.x),
                    static_cast<std::int64_t>(main.frame.y)};
  for (auto& descriptor : descriptors) {
    // inDisplayOrder hands back descriptors only, so each name is found again through the first
    // monitor with the same id.
    const auto same = std::find_if(found.begin(), found.end(),
                                   [&](const auto& m) { return m.descriptor.id == descriptor.id; });
    // Example: with the first display at root (1920, 0) and another at (0, 0), they become (0, 0)
    // and (-1920, 0).
    descriptor.frame.x -= static_cast<double>(reading.origin.x);
    descriptor.frame.y -= static_cast<double>(reading.origin.y);
    reading.monitors.push_back({descriptor, same->name});
  }
  return reading;
}

// Drops the names and keeps the reading's order and its shifted frames.
std::vector<DisplayDescriptor> descriptorsOf(const MonitorReading& reading) {
  std::vector<DisplayDescriptor> descriptors;
  for (const auto& monitor : reading.monitors) descriptors.push_back(monitor.descriptor);
  return descriptors;
}

}  // namespace stowmere::x11

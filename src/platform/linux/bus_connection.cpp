/*
 * Opens an sd-bus client connection, either to the default system or user bus or to an explicit
 * address. A connection to an explicit address is created, configured and started step by step.
 */
#include "platform/linux/bus_connection.h"

#include <systemd/sd-bus.h>

namespace stowmere {

sd_bus* openBus(BusKind kind, const std::optional<std::string>& address) {
  sd_bus* bus = nullptr;
  if (!address) {
    const int opened = kind == BusKind::system ? sd_bus_open_system(&bus) : sd_bus_open_user(&bus);
    return opened < 0 ? nullptr : bus;
  }
  // From here on any failed step unrefs the half-built bus, so a caller gets either a started
  // connection or null.
  if (sd_bus_new(&bus) < 0) return nullptr;
  if (sd_bus_set_address(bus, address->c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    return nullptr;
  }
  return bus;
}

}  // namespace stowmere

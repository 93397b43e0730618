#pragma once

// Client connections to D-Bus through sd-bus, for the services Stowmere talks to on Linux:
// logind on the system bus, the notification server on the session bus.

#include <optional>
#include <string>

struct sd_bus;

namespace stowmere {

enum class BusKind { system, session };

// A started client connection to the bus at `address` ("unix:path=…"), or, without one, to the
// system or the user's session bus. Null when that bus can't be reached. The caller owns it
// (`sd_bus_flush_close_unref`).
sd_bus* openBus(BusKind kind, const std::optional<std::string>& address);

}  // namespace stowmere

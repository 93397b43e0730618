#pragma once

// The displays as RandR 1.5 monitors: their geometry, which one is primary, their names and the
// EDID of their first output, read in one pipelined batch.

#include <string>
#include <vector>

#include "model/snapshot.h"
#include "windowsystem/x11/x11_connection.h"
#include "windowsystem/x11/x11_layout.h"

namespace stowmere::x11 {

struct Monitor {
  DisplayDescriptor descriptor;  // id: the monitor's name atom; frame in global coordinates
  std::string name;              // the EDID's monitor name, else the RandR monitor's
};

struct MonitorReading {
  std::vector<Monitor> monitors;  // in reading order, main first
  Point origin;                   // the main display's top-left in root coordinates
};

// Fails with “Connected displays couldn’t be read.” when RandR answers nothing or no monitor.
MonitorReading readMonitors(X11Connection& connection);

std::vector<DisplayDescriptor> descriptorsOf(const MonitorReading& reading);

}  // namespace stowmere::x11

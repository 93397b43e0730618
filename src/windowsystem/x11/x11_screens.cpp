/*
 * Builds screen descriptions from the RandR monitor reading and narrows each visible frame to the
 * current desktop's work area. A failed monitor read yields no screens. A failed desktop or
 * work-area read leaves every visible frame equal to its monitor's frame.
 */
#include "windowsystem/x11/x11_screens.h"

#include "model/errors.h"
#include "windowsystem/x11/x11_desktops.h"
#include "windowsystem/x11/x11_displays.h"
#include "windowsystem/x11/x11_layout.h"

namespace stowmere::x11 {

std::vector<ScreenDescription> X11Screens::screens() {
  MonitorReading reading;
  try {
    reading = readMonitors(connection_);
  } catch (const Failure&) {
    return {};
  }
  std::optional<WindowFrame> workarea;
  try {
    // readDesktops throws when no desktop count is published, and the catch below turns that into
    // no work area.
    workarea = readWorkarea(connection_, readDesktops(connection_).current);
  } catch (const Failure&) {
    // Without a window manager the whole monitor is free.
  }
  std::vector<ScreenDescription> screens;
  for (const auto& monitor : reading.monitors) {
    ScreenDescription screen;
    screen.displayNumber = monitor.descriptor.id;
    screen.uuid = monitor.descriptor.uuid;
    screen.localizedName = monitor.name;
    screen.frame = monitor.descriptor.frame;
    screen.visibleFrame = screen.frame;
    if (workarea) {
      // The work area is in root coordinates and may span every monitor.
      const WindowFrame global{workarea->x - double(reading.origin.x),
                               workarea->y - double(reading.origin.y), workarea->w, workarea->h};
      const auto visible = intersection(global, screen.frame);
      // A work area that misses this monitor entirely leaves its visible frame as the whole
      // monitor.
      if (visible.w > 0 && visible.h > 0) screen.visibleFrame = visible;
    }
    screen.backingScaleFactor = 1.0;
    screens.push_back(std::move(screen));
  }
  return screens;
}

}  // namespace stowmere::x11

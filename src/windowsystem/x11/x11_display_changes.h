#pragma once

// Display-change news from RandR: screen, CRTC and output notifications, and the root window's
// ConfigureNotify (which is all a RandR monitor being set or deleted produces). Every readable
// batch with at least one of them is one call of the handler.
//
// It has an X connection of its own, read only on the main loop: events are drained in exactly
// one place, and the window system's connection, used from the engine's thread and the main
// thread alike, never has events in its queue that some other thread would have to read.

#include <memory>
#include <string>

#include "platform/descriptor_watching.h"
#include "windowsystem/display_change_notifying.h"
#include "windowsystem/x11/x11_connection.h"

namespace stowmere::x11 {

class X11DisplayChanges final : public DisplayChangeNotifying {
 public:
  // Connects to `display` ("" for $DISPLAY); WindowSystemUnavailableError when it can't.
  X11DisplayChanges(const std::string& display, DescriptorWatching& descriptors);
  ~X11DisplayChanges() override;
  X11DisplayChanges(const X11DisplayChanges&) = delete;
  X11DisplayChanges& operator=(const X11DisplayChanges&) = delete;

  void start(std::function<void()> changed) override;
  void stop() override;

 private:
  void drain();

  X11Connection connection_;
  DescriptorWatching& descriptors_;
  std::function<void()> changed_;
  bool watching_ = false;
  std::uint8_t randrFirstEvent_ = 0;
};

}  // namespace stowmere::x11

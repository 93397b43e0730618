#pragma once

// Adds a Desktop by asking the window manager for one more EWMH desktop. Desktops are shared by
// all monitors, so every display gains one. The request is confirmed by reading the count back
// for a short while, since the window manager answers asynchronously.

#include "platform/clock.h"
#include "windowsystem/space_creating.h"
#include "windowsystem/x11/x11_connection.h"

namespace stowmere::x11 {

class X11SpaceCreator final : public SpaceCreating {
 public:
  // How long the count is read back before the request counts as refused.
  static constexpr double confirmationSeconds = 2;

  X11SpaceCreator(X11Connection& connection, Clock& clock)
      : connection_(connection), clock_(clock) {}
  // Fails with restoreCancelled, or missionControlActionFailed when the window manager kept its
  // desktop count.
  void createDesktop(const ManagedDisplay& display,
                     const RestoreCancellationToken& cancellation) override;

 private:
  X11Connection& connection_;
  Clock& clock_;
};

}  // namespace stowmere::x11

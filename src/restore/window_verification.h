#pragma once

// The last phase of an apply (and the whole of an undo): bring each matched window to its Desktop,
// give it its saved frame, and check both, window by window, within a bounded time. Moves are
// repeated while a window is seen elsewhere, a refused frame is re-applied a few times, and the
// windows of freshly launched applications must hold their place for a while before they count.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "model/restore_cancellation.h"
#include "platform/clock.h"
#include "restore/restore_types.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {

// A frame in whole points, as the window system is asked to set it.
struct TargetFrame {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const TargetFrame&, const TargetFrame&) = default;
};

// The saved frame on the display as read now, each value rounded half away from zero. Nothing
// when a value is not finite or doesn't fit a 64-bit integer (a damaged layout or display frame).
std::optional<TargetFrame> targetFrame(const PendingWindowRestore& pending);

// “<app> was moved to its Desktop, but its window size couldn’t be fully restored.”
RestoreEvent sizeWarning(const PendingWindowRestore& pending);

// Gives each placed window (verified on its Desktop) the states it was saved with, now that its
// frame is checked: a maximized window would otherwise never match its saved frame. A window
// whose states are refused stays placed, with the size warning in its result.
void giveBackWindowStates(WindowSystemControlling& windowSystem,
                          const std::vector<PendingWindowRestore>& pending,
                          std::map<std::int64_t, WindowVerificationResult>& results);

class WindowVerifier {
 public:
  WindowVerifier(WindowSystemControlling& windowSystem, Clock& clock,
                 const RestoreSettings& settings)
      : windowSystem_(windowSystem), clock_(clock), settings_(settings) {}

  // One result per pending window, keyed by window number. Fails only with restoreCancelled;
  // every other failure of the window system ends up in that window's result.
  std::map<std::int64_t, WindowVerificationResult> placeWindows(
      const std::vector<PendingWindowRestore>& pending,
      const RestoreCancellationToken& cancellation, double timeoutSeconds);

 private:
  WindowSystemControlling& windowSystem_;
  Clock& clock_;
  const RestoreSettings& settings_;
};

}  // namespace stowmere

/*
 * Brings pending windows onto their Desktops with their saved frames within a deadline, then gives
 * each window a result. targetFrame turns a normalized frame back into whole points on the
 * display's current frame. placeWindows polls every unsettled window each pass: it moves a window
 * that is elsewhere at most once per move-retry interval, applies the frame once the window is
 * seen on its Desktop, and rechecks until the frame is within tolerance or attempts run out.
 * Windows still unsettled at the deadline get one final look. Per-window progress, keyed by window
 * number, is shared by the loop's lambdas. giveBackWindowStates works on placeWindows' results
 * afterwards.
 */
#include "restore/window_verification.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/localization.h"
#include "restore/restore_support.h"

namespace stowmere {
namespace {

// Example: 12.5 gives 13 and -12.5 gives -13, while 1e19 gives nothing. The upper bound is
// exclusive because the largest int64 is 2^63 - 1, and casting an out-of-range double is
// undefined. -2^63 itself fits and passes.
std::optional<std::int64_t> wholePoints(double value) {
  const double rounded = std::round(value);  // halves away from zero
  // 2^63 is exactly representable; anything at or beyond it (or not finite) can't be passed on.
  constexpr double limit = 9223372036854775808.0;
  if (!std::isfinite(rounded) || rounded < -limit || rounded >= limit) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

// What placement knows about one window while it works on it.
struct WindowProgress {
  std::optional<TargetFrame> target;  // nothing when the saved frame has no whole-point form
  bool settled = false;               // its result was known before the deadline
  bool frameApplied = false;          // seen on its Desktop and given its frame at least once
  std::optional<RestoreEvent> frameWarning;
  // Counts every frame application, the first one included, and is compared against
  // maximumFrameRestoreAttempts.
  std::int64_t frameAttempts = 0;
  std::optional<MonotonicTime> lastFrameAttempt;
  // Starts at the placement start, so the first repeated move waits a full move-retry interval.
  MonotonicTime lastMoveAttempt;
  std::optional<MonotonicTime> stableSince;  // on its Desktop, within the tolerance, since then
};

}  // namespace

// Example: display {100, 0, 1000, 800} and normalized {0.25, 0.5, 0.5, 0.25} give x 350, y 400,
// width 500, height 200.
std::optional<TargetFrame> targetFrame(const PendingWindowRestore& pending) {
  const auto& n = pending.normalizedFrame;
  const auto& d = pending.display.frame;
  const auto x = wholePoints(d.x + n.x * d.w);
  const auto y = wholePoints(d.y + n.y * d.h);
  const auto width = wholePoints(n.w * d.w);
  const auto height = wholePoints(n.h * d.h);
  if (!x || !y || !width || !height) return std::nullopt;
  return TargetFrame{*x, *y, *width, *height};
}

RestoreEvent sizeWarning(const PendingWindowRestore& pending) {
  return RestoreEvent::make(
      RestoreEvent::Kind::warning,
      localized("{} was moved to its Desktop, but its window size couldn’t be fully restored.",
                pending.appName));
}

std::map<std::int64_t, WindowVerificationResult> WindowVerifier::placeWindows(
    const std::vector<PendingWindowRestore>& pending, const RestoreCancellationToken& cancellation,
    double timeoutSeconds) {
  using Result = WindowVerificationResult;
  std::map<std::int64_t, Result> results;
  // With nothing pending, the result is empty, without reading the clock or checking cancellation.
  if (pending.empty()) return results;

  const auto start = clock_.now();
  const auto deadline = start + durationFromSeconds(timeoutSeconds);
  const auto moveRetry = durationFromSeconds(settings_.windowMoveRetryInterval);
  const auto frameRetry = durationFromSeconds(settings_.frameRetryInterval);
  const auto stability = durationFromSeconds(settings_.launchedWindowStabilityDuration);
  const auto pollInterval = durationFromSeconds(settings_.windowPlacementPollInterval);

  // Keyed by window number.
  std::map<std::int64_t, WindowProgress> progress;
  for (const auto& window : pending) {
    auto& state = progress[window.windowID];
    state.lastMoveAttempt = start;
    state.target = targetFrame(window);
  }

  // Sets the saved frame; the warning it leaves is absent on success and the size warning on any
  // failure, including a frame that can't be expressed in whole points.
  const auto applyFrame = [&](const PendingWindowRestore& window,
                              const WindowProgress& state) -> std::optional<RestoreEvent> {
    // With no whole-point target, the window system is not called and the size warning is returned
    // at once.
    if (!state.target) return sizeWarning(window);
    try {
      windowSystem_.setWindowFrame(window.windowID, state.target->x, state.target->y,
                                   state.target->width, state.target->height);
      return std::nullopt;
    } catch (const Failure&) {
      return sizeWarning(window);
    }
  };
  // One more attempt within the deadline, counted and timed for the retries.
  const auto attemptFrame = [&](const PendingWindowRestore& window, WindowProgress& state) {
    state.frameWarning = applyFrame(window, state);
    state.frameAttempts += 1;
    state.lastFrameAttempt = clock_.now();
  };
  // Each value is checked on its own, with the bound included. With tolerance 2 and target x 350,
  // a read x of 352 passes and 352.5 fails.
  const auto withinTolerance = [&](const WindowProgress& state, const WindowFrame& frame) {
    if (!state.target) return false;
    const double tolerance = settings_.frameTolerance;
    return std::abs(frame.x - static_cast<double>(state.target->x)) <= tolerance &&
           std::abs(frame.y - static_cast<double>(state.target->y)) <= tolerance &&
           std::abs(frame.w - static_cast<double>(state.target->width)) <= tolerance &&
           std::abs(frame.h - static_cast<double>(state.target->height)) <= tolerance;
  };
  // Records Verified with whatever warning the window has now; the final pass skips settled
  // windows.
  const auto settle = [&](std::int64_t id, WindowProgress& state) {
    results[id] = Result{Result::Verified{state.frameWarning}};
    state.settled = true;
  };
  const auto allSettled = [&] {
    return std::ranges::all_of(progress, [](const auto& entry) { return entry.second.settled; });
  };

  // Each pass asks about every unresolved window: the window system may read them together.
  ReadAheadScope ahead(windowSystem_);
  while (clock_.now() < deadline) {
    checkCancellation(cancellation);
    std::vector<std::int64_t> unresolved;
    for (const auto& [id, state] : progress) {
      if (!state.settled) unresolved.push_back(id);
    }
    ahead.read(unresolved);
    for (const auto& window : pending) {
      const auto id = window.windowID;
      auto& state = progress.at(id);
      if (state.settled) continue;
      bool onTarget = false;
      // A failed read leaves the window for the next pass, with no move attempted.
      if (failureOf([&] { onTarget = windowSystem_.isWindowOnSpace(id, window.targetSpace.id); })) {
        state.stableSince.reset();
        continue;
      }
      const auto now = clock_.now();
      if (!onTarget) {
        state.stableSince.reset();
        // Example with a 1 s interval: a window still elsewhere 0.3 s after the start isn't moved;
        // at 1.0 s it is moved again and the timer restarts.
        if (now - state.lastMoveAttempt >= moveRetry) {
          state.lastMoveAttempt = now;
          // A refused move is tried again after the next interval.
          (void)failureOf([&] { windowSystem_.moveWindowToSpace(id, window.targetSpace.id); });
        }
        continue;
      }
      // The first time a window is seen on its Desktop it gets its frame, and its frame is only
      // read from the next pass on.
      if (!state.frameApplied) {
        attemptFrame(window, state);
        state.frameApplied = true;
        state.stableSince.reset();
        continue;
      }
      WindowFrame frame;
      if (failureOf([&] { frame = windowSystem_.readWindowFrame(id); })) {
        state.stableSince.reset();
        continue;
      }
      if (withinTolerance(state, frame)) {
        // A launched application's window must stay within tolerance on every pass for the whole
        // stability duration; any miss restarts the count. Example with a 2 s duration and 0.5 s
        // polling: within tolerance from 1.0 s on, it settles at 3.0 s.
        if (window.applicationWasLaunched) {
          if (!state.stableSince) state.stableSince = now;
          if (now - *state.stableSince < stability) continue;
        }
        settle(id, state);
        continue;
      }
      state.stableSince.reset();
      // Once the attempts run out, the window settles as Verified but carries the size warning, so
      // undo counts it as failed.
      if (state.frameAttempts >= settings_.maximumFrameRestoreAttempts) {
        if (!state.frameWarning) state.frameWarning = sizeWarning(window);
        settle(id, state);
        continue;
      }
      // Frame retries are spaced by the frame-retry interval.
      if (!state.lastFrameAttempt || now - *state.lastFrameAttempt >= frameRetry) {
        attemptFrame(window, state);
      }
    }
    if (allSettled()) break;
    const auto now = clock_.now();
    // The sleep is cut to the time left, so the last pass ends at the deadline and not after it.
    if (now < deadline) clock_.sleep(std::min<Duration>(pollInterval, deadline - now));
  }

  // The final look at each window reads it fresh.
  ahead.read({});
  // A cancellation that arrives during the loop's last sleep still throws before the final look.
  checkCancellation(cancellation);
  for (const auto& window : pending) {
    const auto id = window.windowID;
    auto& state = progress.at(id);
    if (state.settled) continue;
    ManagedWindow current;
    if (const auto failed = failureOf([&] { current = windowSystem_.readWindow(id); })) {
      results[id] = Result{Result::Failed{*failed}};
      continue;
    }
    // Compares the Desktop ordinal the window is on now with the target's ordinal.
    if (current.space != window.targetSpace.index) {
      results[id] = Result{Result::UnexpectedSpace{current.space}};
      continue;
    }
    // The frame was applied but the window never settled. A launched application's window fails,
    // since it didn't hold its place for the stability duration. Any other window is Verified,
    // with the size warning when its frame is out of tolerance.
    if (state.frameApplied) {
      WindowFrame frame;
      if (const auto failed = failureOf([&] { frame = windowSystem_.readWindowFrame(id); })) {
        results[id] = Result{Result::Failed{*failed}};
        continue;
      }
      if (!withinTolerance(state, frame) && !state.frameWarning) {
        state.frameWarning = sizeWarning(window);
      }
      if (window.applicationWasLaunched) {
        results[id] =
            Result{Result::Failed{localized("The window didn’t remain on the target Desktop.")}};
      } else {
        results[id] = Result{Result::Verified{state.frameWarning}};
      }
      continue;
    }
    // Seen on its Desktop only now: one frame application, then one look whether it stayed.
    const auto warning = applyFrame(window, state);
    bool stayed = false;
    if (const auto failed =
            failureOf([&] { stayed = windowSystem_.isWindowOnSpace(id, window.targetSpace.id); })) {
      results[id] = Result{Result::Failed{*failed}};
      continue;
    }
    if (stayed && !window.applicationWasLaunched) {
      results[id] = Result{Result::Verified{warning}};
    } else {
      results[id] = Result{Result::Failed{
          localized("The window left the target Desktop after its size was restored.")}};
    }
  }
  return results;
}

// Only windows with saved states and a Verified result are touched. When setting the states fails,
// the size warning is added only if the window has no warning yet, and the result stays Verified.
void giveBackWindowStates(WindowSystemControlling& windowSystem,
                          const std::vector<PendingWindowRestore>& pending,
                          std::map<std::int64_t, WindowVerificationResult>& results) {
  if (!windowSystem.keepsWindowStates()) return;
  for (const auto& window : pending) {
    if (!window.states) continue;
    const auto result = results.find(window.windowID);
    auto* verified = result == results.end()
                         ? nullptr
                         : std::get_if<WindowVerificationResult::Verified>(&result->second.value);
    if (verified == nullptr) continue;
    if (failureOf([&] { windowSystem.setWindowStates(window.windowID, *window.states); }) &&
        !verified->frameWarning) {
      verified->frameWarning = sizeWarning(window);
    }
  }
}

}  // namespace stowmere

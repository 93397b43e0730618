#include "restore/window_verification.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "model/localization.h"
#include "restore/restore_support.h"

namespace stowmere {
namespace {

std::optional<std::int64_t> wholePoints(double value) {
  const double rounded = std::round(value);  // halves away from zero
  // 2^63 is exactly representable; anything at or beyond it (or not finite) can't be passed on.
  constexpr double limit = 9223372036854775808.0;
  if (!std::isfinite(rounded) || rounded < -limit || rounded >= limit) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

// The error's own text for a window's result.
std::string messageOf(const Failure& failure) { return failure.errorDescription(); }

}  // namespace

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
  if (pending.empty()) return results;

  const auto start = clock_.now();
  const auto deadline = start + durationFromSeconds(timeoutSeconds);
  const auto moveRetry = durationFromSeconds(settings_.windowMoveRetryInterval);
  const auto frameRetry = durationFromSeconds(settings_.frameRetryInterval);
  const auto stability = durationFromSeconds(settings_.launchedWindowStabilityDuration);
  const auto pollInterval = durationFromSeconds(settings_.windowPlacementPollInterval);

  // Working state, keyed by window number.
  std::set<std::int64_t> remaining, frameApplied;
  std::map<std::int64_t, std::optional<RestoreEvent>> frameWarnings;
  std::map<std::int64_t, std::int64_t> frameAttempts;
  std::map<std::int64_t, MonotonicTime> lastFrameAttempt, lastMoveAttempt, stableSince;
  std::map<std::int64_t, std::optional<TargetFrame>> targets;
  for (const auto& window : pending) {
    remaining.insert(window.windowID);
    lastMoveAttempt[window.windowID] = start;
    targets[window.windowID] = targetFrame(window);
  }

  // Sets the saved frame; the warning it leaves is absent on success and the size warning on any
  // failure, including a frame that can't be expressed in whole points.
  const auto applyFrame = [&](const PendingWindowRestore& window) -> std::optional<RestoreEvent> {
    const auto& target = targets[window.windowID];
    if (!target) return sizeWarning(window);
    try {
      windowSystem_.setWindowFrame(window.windowID, target->x, target->y, target->width,
                                   target->height);
      return std::nullopt;
    } catch (const Failure&) {
      return sizeWarning(window);
    }
  };
  const auto withinTolerance = [&](std::int64_t windowID, const WindowFrame& frame) {
    const auto& target = targets[windowID];
    if (!target) return false;
    const double tolerance = settings_.frameTolerance;
    return std::abs(frame.x - static_cast<double>(target->x)) <= tolerance &&
           std::abs(frame.y - static_cast<double>(target->y)) <= tolerance &&
           std::abs(frame.w - static_cast<double>(target->width)) <= tolerance &&
           std::abs(frame.h - static_cast<double>(target->height)) <= tolerance;
  };

  while (clock_.now() < deadline) {
    checkCancellation(cancellation);
    for (const auto& window : pending) {
      const auto id = window.windowID;
      if (!remaining.contains(id)) continue;
      bool onTarget = false;
      try {
        onTarget = windowSystem_.isWindowOnSpace(id, window.targetSpace.id);
      } catch (const Failure& failure) {
        if (isCancellation(failure)) throw;
        stableSince.erase(id);
        continue;
      }
      const auto now = clock_.now();
      if (!onTarget) {
        stableSince.erase(id);
        if (now - lastMoveAttempt[id] >= moveRetry) {
          lastMoveAttempt[id] = now;
          try {
            windowSystem_.moveWindowToSpace(id, window.targetSpace.id);
          } catch (const Failure& failure) {
            if (isCancellation(failure)) throw;
          }
        }
        continue;
      }
      if (!frameApplied.contains(id)) {
        frameWarnings[id] = applyFrame(window);
        frameApplied.insert(id);
        frameAttempts[id] += 1;
        lastFrameAttempt[id] = clock_.now();
        stableSince.erase(id);
        continue;
      }
      WindowFrame frame;
      try {
        frame = windowSystem_.readWindowFrame(id);
      } catch (const Failure& failure) {
        if (isCancellation(failure)) throw;
        stableSince.erase(id);
        continue;
      }
      if (withinTolerance(id, frame)) {
        if (window.applicationWasLaunched) {
          const auto since = stableSince.try_emplace(id, now).first->second;
          if (now - since < stability) continue;
        }
        results[id] = Result{Result::Verified{frameWarnings[id]}};
        remaining.erase(id);
        continue;
      }
      stableSince.erase(id);
      if (frameAttempts[id] >= settings_.maximumFrameRestoreAttempts) {
        if (!frameWarnings[id]) frameWarnings[id] = sizeWarning(window);
        results[id] = Result{Result::Verified{frameWarnings[id]}};
        remaining.erase(id);
        continue;
      }
      const auto last = lastFrameAttempt.find(id);
      if (last == lastFrameAttempt.end() || now - last->second >= frameRetry) {
        frameWarnings[id] = applyFrame(window);
        frameAttempts[id] += 1;
        lastFrameAttempt[id] = clock_.now();
      }
    }
    if (remaining.empty()) break;
    const auto now = clock_.now();
    if (now < deadline) clock_.sleep(std::min<Duration>(pollInterval, deadline - now));
  }

  checkCancellation(cancellation);
  for (const auto& window : pending) {
    const auto id = window.windowID;
    if (!remaining.contains(id)) continue;
    ManagedWindow current;
    try {
      current = windowSystem_.readWindow(id);
    } catch (const Failure& failure) {
      if (isCancellation(failure)) throw;
      results[id] = Result{Result::Failed{messageOf(failure)}};
      continue;
    }
    if (current.space != window.targetSpace.index) {
      results[id] = Result{Result::UnexpectedSpace{current.space}};
      continue;
    }
    if (frameApplied.contains(id)) {
      try {
        const auto frame = windowSystem_.readWindowFrame(id);
        if (!withinTolerance(id, frame) && !frameWarnings[id])
          frameWarnings[id] = sizeWarning(window);
      } catch (const Failure& failure) {
        if (isCancellation(failure)) throw;
        results[id] = Result{Result::Failed{messageOf(failure)}};
        continue;
      }
      if (window.applicationWasLaunched) {
        results[id] =
            Result{Result::Failed{localized("The window didn’t remain on the target Desktop.")}};
      } else {
        results[id] = Result{Result::Verified{frameWarnings[id]}};
      }
      continue;
    }
    // Seen on its Desktop only now: one frame application, then one look whether it stayed.
    const auto warning = applyFrame(window);
    bool stayed = false;
    try {
      stayed = windowSystem_.isWindowOnSpace(id, window.targetSpace.id);
    } catch (const Failure& failure) {
      if (isCancellation(failure)) throw;
      results[id] = Result{Result::Failed{messageOf(failure)}};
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

}  // namespace stowmere

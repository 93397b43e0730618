/*
 * Turns errors, layouts and apply timings into telemetry properties that carry codes and counts
 * but no names or messages. Errors map to a code and a category by trying exception types in a
 * fixed order. The phase collector adds up time per phase under one mutex, which both of its
 * public methods take before calling finishActivePhase.
 */
#include "telemetry/product_telemetry.h"

#include <cmath>
#include <system_error>

#include "model/errors.h"

namespace stowmere {

// The casts are tried in order and the first match wins, so an exception that matches several
// types gets the earliest descriptor; a std::system_error that matches none of the others still
// reports its code value.
ProductTelemetryErrorDescriptor productTelemetryErrorDescriptor(const std::exception& error) {
  if (dynamic_cast<const ProductTelemetrySignal*>(&error) != nullptr) {
    return {"restore_partially_failed", 8, std::nullopt};
  }
  if (const auto* ours = dynamic_cast<const StowmereError*>(&error)) {
    return {std::string(ours->telemetryCode()), 1, std::nullopt};
  }
  if (dynamic_cast<const DecodingError*>(&error) != nullptr) return {"decoding_failed", 3, {}};
  if (const auto* system = dynamic_cast<const SystemError*>(&error)) {
    return {"os_status_error", 6, system->errorNumber()};
  }
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
    return {"unexpected_error", 7, system->code().value()};
  }
  return {"unexpected_error", 7, std::nullopt};
}

ProductTelemetryProperties profileProperties(const StowmereProfile& profile) {
  return {
      {"display_count", static_cast<std::int64_t>(profile.displayUUIDs().size())},
      {"desktop_count", profile.totalSpaceCount()},
      {"window_count", static_cast<std::int64_t>(profile.placements.size())},
      {"profile_format_version", profile.version},
      {"automatic_enabled", profile.autoRestoreEnabled},
  };
}

// duration_cast truncates toward zero, so 1.9 ms gives 1 and -3 ms gives 0.
std::int64_t wholeMilliseconds(Duration duration) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  return milliseconds < 0 ? 0 : static_cast<std::int64_t>(milliseconds);
}

void RestorePhaseTimingCollector::beginPhase(RestoreProgress::Phase phase, MonotonicTime at) {
  std::lock_guard lock(mutex_);
  // Repeating the running phase keeps its first start time.
  if (activePhase_ == phase) return;
  finishActivePhase(at);
  activePhase_ = phase;
  activePhaseStartedAt_ = at;
}

void RestorePhaseTimingCollector::finishActivePhase(MonotonicTime at) {
  if (!activePhase_) return;
  // Adds rather than assigns, so a phase entered twice sums both stretches. Example: spaces from 0
  // s to 2.5 s and again from 4 s to 5 s gives 3500 ms.
  durations_[*activePhase_] += at - activePhaseStartedAt_;
  activePhase_.reset();
}

ProductTelemetryProperties RestorePhaseTimingCollector::phaseDurationProperties(MonotonicTime at) {
  std::lock_guard lock(mutex_);
  finishActivePhase(at);
  // A phase never begun reads as zero through map indexing; 0.4 ms rounds to 0 and 0.6 ms to 1.
  auto milliseconds = [&](RestoreProgress::Phase phase) -> std::int64_t {
    const double value = std::round(secondsFromDuration(durations_[phase]) * 1000.0);
    return value < 1 ? 0 : static_cast<std::int64_t>(value);
  };
  return {
      {"desktop_phase_duration_ms", milliseconds(RestoreProgress::Phase::spaces)},
      {"application_phase_duration_ms", milliseconds(RestoreProgress::Phase::applications)},
      {"window_phase_duration_ms", milliseconds(RestoreProgress::Phase::windows)},
  };
}

}  // namespace stowmere

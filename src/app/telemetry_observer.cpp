/*
 * Turns model events into product telemetry. Each method builds a property map and hands it to
 * ProductTelemetryServicing, either as a captured event or as a reported error. Apply follows one
 * layout apply: its constructor sends the start event and fixes the properties that later events
 * share. cancelled, failed and completed end an apply, and each one adds the total duration and
 * the phase timings.
 */
#include "app/telemetry_observer.h"

#include <algorithm>

namespace stowmere {
namespace {

std::optional<std::string> reportTo(ProductTelemetryServicing& telemetry,
                                    const std::exception_ptr& error, std::string_view operation,
                                    const ProductTelemetryProperties& properties) {
  try {
    // Only std::exception errors can be reported; anything else is dropped and gives no result.
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return telemetry.reportError(failure, operation, properties);
  } catch (...) {
    return std::nullopt;
  }
}

// Any skipped or failed window makes a restore partial; for example, restored 5, skipped 1, failed
// 0 is partial.
bool isComplete(const RestoreReport& report) { return report.skipped == 0 && report.failed == 0; }

}  // namespace

std::optional<std::string> TelemetryObserver::failed(const std::exception_ptr& error,
                                                     std::string_view operation,
                                                     const ProductTelemetryProperties& properties) {
  return reportTo(telemetry_, error, operation, properties);
}

void TelemetryObserver::appOpened(std::int64_t displayCount, std::int64_t profileCount) {
  telemetry_.capture("app_opened",
                     {{"display_count", displayCount}, {"profile_count", profileCount}});
}

void TelemetryObserver::onboardingCompleted(bool automationEnabled, bool notificationsEnabled,
                                            bool openAtLoginEnabled) {
  telemetry_.capture("onboarding_completed", {{"automation_enabled", automationEnabled},
                                              {"notifications_enabled", notificationsEnabled},
                                              {"open_at_login_enabled", openAtLoginEnabled}});
}

void TelemetryObserver::layoutSaved(const StowmereProfile& profile) {
  telemetry_.capture("layout_saved", profileProperties(profile));
}

void TelemetryObserver::layoutUpdated(const StowmereProfile& profile) {
  telemetry_.capture("layout_updated", profileProperties(profile));
}

void TelemetryObserver::automaticApplyChanged(bool enabled) {
  telemetry_.capture("automatic_apply_changed", {{"enabled", enabled}});
}

void TelemetryObserver::automaticApplyDecision(
    std::string_view result, std::string_view reason, std::int64_t displayCount,
    std::int64_t automaticProfileCount, std::optional<std::int64_t> stabilizationMilliseconds) {
  // Negative display counts are clamped to zero, so -1 is sent as 0; the profile count is sent as
  // given.
  ProductTelemetryProperties properties{{"result", std::string(result)},
                                        {"reason", std::string(reason)},
                                        {"display_count", std::max<std::int64_t>(displayCount, 0)},
                                        {"automatic_profile_count", automaticProfileCount}};
  // The stabilization key is present only when a duration was given, and that duration is clamped
  // the same way.
  if (stabilizationMilliseconds) {
    properties["stabilization_duration_ms"] = std::max<std::int64_t>(*stabilizationMilliseconds, 0);
  }
  telemetry_.capture("automatic_apply_decision", properties);
}

TelemetryObserver::Apply::Apply(ProductTelemetryServicing& telemetry,
                                const StowmereProfile& profile, bool automatic,
                                MonotonicTime startedAt)
    : telemetry_(telemetry), properties_(profileProperties(profile)), startedAt_(startedAt) {
  const std::string mode = automatic ? "automatic" : "manual";
  // The mode goes into properties_, so every later event of this apply carries it.
  properties_["mode"] = mode;
  telemetry_.capture("layout_apply_started", properties_);
  telemetry_.recordOperationStep(telemetryOperations::applyLayout, {{"mode", mode}});
}

ProductTelemetryProperties TelemetryObserver::Apply::endProperties(MonotonicTime now) const {
  // This works on a copy, so properties_ keeps what the start event had and each end event adds
  // its own durations. Phase timings overwrite keys of the same name.
  auto properties = properties_;
  properties["duration_ms"] = wholeMilliseconds(now - startedAt_);
  for (auto& [key, value] : timing_->phaseDurationProperties(now)) properties[key] = value;
  return properties;
}

void TelemetryObserver::Apply::cancelled(MonotonicTime now) {
  telemetry_.capture("layout_apply_cancelled", endProperties(now));
}

std::optional<std::string> TelemetryObserver::Apply::failed(const std::exception_ptr& error,
                                                            MonotonicTime now) {
  return reportTo(telemetry_, error, telemetryOperations::applyLayout, endProperties(now));
}

std::optional<std::string> TelemetryObserver::Apply::completed(const RestoreReport& report,
                                                               MonotonicTime now) {
  auto properties = endProperties(now);
  const bool complete = isComplete(report);
  // The status is "success" only when isComplete holds, and "partial" otherwise.
  properties["status"] = std::string(complete ? "success" : "partial");
  properties["restored_count"] = report.restored;
  properties["skipped_count"] = report.skipped;
  properties["failed_count"] = report.failed;
  properties["created_desktop_count"] = report.createdSpaces;
  telemetry_.capture("layout_apply_completed", properties);
  if (complete) return std::nullopt;
  // A partial restore is also reported as an error under the apply operation, with the same
  // properties, and that report's result is returned. A complete restore returns nothing.
  return telemetry_.reportError(ProductTelemetrySignal(), telemetryOperations::applyLayout,
                                properties);
}

}  // namespace stowmere

#pragma once

// Turns what the model's commands did into product telemetry: the events, their properties and
// the error reports whose support codes the notices may show. The controllers say what happened;
// only this class knows how it is reported.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/profile.h"
#include "model/restore_report.h"
#include "platform/clock.h"
#include "telemetry/product_telemetry.h"

namespace stowmere {

class TelemetryObserver {
 public:
  explicit TelemetryObserver(ProductTelemetryServicing& telemetry) : telemetry_(telemetry) {}

  // Reports a failure of `operation`; the support code when one was given.
  std::optional<std::string> failed(const std::exception_ptr& error, std::string_view operation,
                                    const ProductTelemetryProperties& properties = {});
  std::optional<std::string> failed(const std::exception& error, std::string_view operation) {
    return telemetry_.reportError(error, operation, {});
  }

  void appOpened(std::int64_t displayCount, std::int64_t profileCount);
  void onboardingCompleted(bool automationEnabled, bool notificationsEnabled,
                           bool openAtLoginEnabled);
  void layoutSaved(const StowmereProfile& profile);
  void layoutUpdated(const StowmereProfile& profile);
  void automaticApplyChanged(bool enabled);
  // Whether an automatic apply ran ("started"), waited ("deferred") or could not ("skipped").
  void automaticApplyDecision(std::string_view result, std::string_view reason,
                              std::int64_t displayCount, std::int64_t automaticProfileCount,
                              std::optional<std::int64_t> stabilizationMilliseconds);

  // One apply from its start to its outcome.
  class Apply {
   public:
    // Reports the start.
    Apply(ProductTelemetryServicing& telemetry, const StowmereProfile& profile, bool automatic,
          MonotonicTime startedAt);
    // The engine's progress, from its thread: the phase that begins now.
    void phaseBegan(RestoreProgress::Phase phase, MonotonicTime at) {
      timing_->beginPhase(phase, at);
    }
    void cancelled(MonotonicTime now);
    // The support code of the report, when one was given.
    std::optional<std::string> failed(const std::exception_ptr& error, MonotonicTime now);
    // The support code of the partial-apply report, when the apply was partial and one was given.
    std::optional<std::string> completed(const RestoreReport& report, MonotonicTime now);

   private:
    ProductTelemetryProperties endProperties(MonotonicTime now) const;

    ProductTelemetryServicing& telemetry_;
    ProductTelemetryProperties properties_;
    MonotonicTime startedAt_;
    std::shared_ptr<RestorePhaseTimingCollector> timing_ =
        std::make_shared<RestorePhaseTimingCollector>();
  };
  std::shared_ptr<Apply> applyStarted(const StowmereProfile& profile, bool automatic,
                                      MonotonicTime startedAt) {
    return std::make_shared<Apply>(telemetry_, profile, automatic, startedAt);
  }

 private:
  ProductTelemetryServicing& telemetry_;
};

}  // namespace stowmere

#pragma once

// Anonymous usage events and error reports, sent only when the build is configured for them and
// the user agreed. Error reports return a short support code that notices show, so a report can
// be found again without identifying anyone. The model talks to this interface; the application
// builds the PostHog service where the build is configured for it and the disabled one elsewhere.

#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/profile.h"
#include "platform/clock.h"
#include "restore/restore_types.h"

namespace stowmere {

using ProductTelemetryValue = std::variant<std::string, std::int64_t, double, bool>;
using ProductTelemetryProperties = std::map<std::string, ProductTelemetryValue>;

// The operation names error reports and operation steps carry.
namespace telemetryOperations {
inline constexpr std::string_view runtimeRefresh = "runtime_refresh";
inline constexpr std::string_view openAtLogin = "open_at_login";
inline constexpr std::string_view openSystemSettings = "open_system_settings";
inline constexpr std::string_view saveLayout = "save_layout";
inline constexpr std::string_view updateLayout = "update_layout";
inline constexpr std::string_view renameLayout = "rename_layout";
inline constexpr std::string_view deleteLayout = "delete_layout";
inline constexpr std::string_view configureAutomaticApply = "configure_automatic_apply";
inline constexpr std::string_view stabilizeDisplayTopology = "stabilize_display_topology";
inline constexpr std::string_view applyLayout = "apply_layout";
}  // namespace telemetryOperations

// A report that is not an error of any operation: an apply that left windows unplaced.
class ProductTelemetrySignal final : public std::exception {
 public:
  enum class Case { partialRestore };
  explicit ProductTelemetrySignal(Case signalCase = Case::partialRestore) : case_(signalCase) {}
  Case signalCase() const { return case_; }
  const char* what() const noexcept override { return "restore_partially_failed"; }

 private:
  Case case_;
};

// What an error report says about an error: codes, never its message.
struct ProductTelemetryErrorDescriptor {
  std::string code;
  std::int64_t numericCode = 0;  // the category: 1 ours, 3 decoding, 6 the system's, 8 a signal …
  std::optional<std::int64_t> systemCode;  // the system's error number, where there is one
  friend bool operator==(const ProductTelemetryErrorDescriptor&,
                         const ProductTelemetryErrorDescriptor&) = default;
};

// Our errors give their own telemetry code; the partial-restore signal
// "restore_partially_failed"; unreadable JSON "decoding_failed"; an operating-system failure
// "os_status_error" with its error number; anything else "unexpected_error".
ProductTelemetryErrorDescriptor productTelemetryErrorDescriptor(const std::exception& error);

class ProductTelemetryServicing {
 public:
  virtual ~ProductTelemetryServicing() = default;
  virtual bool isConfigured() const = 0;
  virtual void setCollectionEnabled(bool enabled) = 0;
  virtual void capture(std::string_view event, const ProductTelemetryProperties& properties) = 0;
  virtual void recordOperationStep(std::string_view operation,
                                   const ProductTelemetryProperties& properties) = 0;
  // The support code of the report, or nothing when collection is off.
  virtual std::optional<std::string> reportError(const std::exception& error,
                                                 std::string_view operation,
                                                 const ProductTelemetryProperties& properties) = 0;
  virtual void flush() = 0;
};

// The build has no telemetry configuration: nothing is collected and no support code is shown.
class DisabledProductTelemetry final : public ProductTelemetryServicing {
 public:
  bool isConfigured() const override { return false; }
  void setCollectionEnabled(bool) override {}
  void capture(std::string_view, const ProductTelemetryProperties&) override {}
  void recordOperationStep(std::string_view, const ProductTelemetryProperties&) override {}
  std::optional<std::string> reportError(const std::exception&, std::string_view,
                                         const ProductTelemetryProperties&) override {
    return std::nullopt;
  }
  void flush() override {}
};

// The properties that describe a layout without naming anything in it: "display_count",
// "desktop_count", "window_count", "profile_format_version", "automatic_enabled".
ProductTelemetryProperties profileProperties(const StowmereProfile& profile);

// Whole milliseconds, truncated; negative durations count as 0.
std::int64_t wholeMilliseconds(Duration duration);

// How long an apply spent in each phase, from the phases its progress reports name. Progress
// arrives on the engine's thread, the durations are read on the main loop: hence the lock.
class RestorePhaseTimingCollector {
 public:
  void beginPhase(RestoreProgress::Phase phase, MonotonicTime at);
  // Ends the running phase at `at`, then "desktop_phase_duration_ms",
  // "application_phase_duration_ms" and "window_phase_duration_ms" (rounded; 0 below 1 ms).
  ProductTelemetryProperties phaseDurationProperties(MonotonicTime at);

 private:
  void finishActivePhase(MonotonicTime at);
  std::mutex mutex_;
  std::optional<RestoreProgress::Phase> activePhase_;
  MonotonicTime activePhaseStartedAt_{};
  std::map<RestoreProgress::Phase, Duration> durations_;
};

}  // namespace stowmere

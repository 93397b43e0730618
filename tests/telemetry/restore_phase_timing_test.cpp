// How long each phase of an apply took, in the whole milliseconds the reports carry.

#include <gtest/gtest.h>

#include "telemetry/product_telemetry.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using Phase = RestoreProgress::Phase;

TEST(RestorePhaseTimingTest, APhaseBegunTwiceKeepsItsFirstStart) {
  RestorePhaseTimingCollector timing;
  const MonotonicTime start{};
  timing.beginPhase(Phase::applications, start);
  timing.beginPhase(Phase::applications, start + 200ms);
  const auto properties = timing.phaseDurationProperties(start + 500ms);
  EXPECT_EQ(properties.at("application_phase_duration_ms"),
            ProductTelemetryValue(std::int64_t{500}));
  EXPECT_EQ(properties.at("desktop_phase_duration_ms"), ProductTelemetryValue(std::int64_t{0}));
}

TEST(RestorePhaseTimingTest, DurationsAreRoundedAndBelowOneMillisecondAreZero) {
  struct Case {
    Duration lasting;
    std::int64_t reported;
  };
  for (const auto& [lasting, reported] :
       {Case{400us, 0}, Case{999us, 1}, Case{1499us, 1}, Case{1500us, 2}}) {
    RestorePhaseTimingCollector timing;
    const MonotonicTime start{};
    timing.beginPhase(Phase::windows, start);
    EXPECT_EQ(timing.phaseDurationProperties(start + lasting).at("window_phase_duration_ms"),
              ProductTelemetryValue(reported))
        << lasting.count() << " ns";
  }
}

}  // namespace
}  // namespace stowmere

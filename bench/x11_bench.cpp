// The X11 window system in process, on the desktop DISPLAY names (bench/x11_peers.sh runs it on
// its desktop of 200 client windows, after the command-line figures):
//   BM_X11Capture  connects the backend and captures a layout of every window, as `stowmere save`
//                  does before it writes the file: displays, Desktops, windows, the application
//                  of each. A new connection per iteration, so nothing is known in advance.
//   BM_X11Apply    the restore engine applies that layout through a new connection after 100 of
//                  its windows were sent to another desktop (not timed). The engine's waits (the
//                  pause between the pass that sets frames and the pass that verifies them, and
//                  any further polls) are summed by the clock it is given: `waits` is their total,
//                  `x11Work` the apply's time without them, and the iteration time the whole apply.

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <thread>

#include "app/system_access.h"
#include "capture/profile_capture_service.h"
#include "platform/environment.h"
#include "platform/posix/system_clock.h"
#include "restore/restore_engine.h"
#include "windowsystem/x11/x11_backend.h"

namespace {

using namespace stowmere;
using Seconds = std::chrono::duration<double>;

// The real clock, counting the time the engine asks to wait.
class WaitCountingClock final : public Clock {
 public:
  MonotonicTime now() const override { return clock_.now(); }
  WallTime wallTime() const override { return clock_.wallTime(); }
  void sleep(Duration duration) override {
    waited_ += duration;
    clock_.sleep(duration);
  }
  Duration waited() const { return waited_; }

 private:
  SystemClock clock_;
  Duration waited_{};
};

WindowSystemBackend connect(Clock& clock) {
  return connectX11("", X11BackendServices{clock, processEnvironment(), nullptr, nullptr});
}

StowmereProfile capture(WindowSystemBackend& backend, Clock& clock) {
  NoFinderWindowDocuments noFinder;
  ProfileCaptureService service(*backend.windowSystem, *backend.applicationIdentifier, noFinder,
                                *backend.screens, clock, "stowmere");
  return service.captureProfile("Bench");
}

void BM_X11Capture(benchmark::State& state) {
  SystemClock clock;
  std::size_t windows = 0;
  for (auto _ : state) {
    auto backend = connect(clock);
    const auto profile = capture(backend, clock);
    windows = profile.placements.size();
  }
  state.counters["windows"] = static_cast<double>(windows);
}
BENCHMARK(BM_X11Capture)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

void BM_X11Apply(benchmark::State& state) {
  SystemClock clock;
  auto setup = connect(clock);
  const auto profile = capture(setup, clock);
  // Half the windows go to the third desktop of their display, as the command-line figures do.
  std::vector<std::pair<std::int64_t, std::int64_t>> scatter;
  const auto spaces = setup.windowSystem->readSpaces(setup.windowSystem->readDisplays());
  for (const auto& window : setup.windowSystem->readWindows()) {
    if (scatter.size() == profile.placements.size() / 2) break;
    std::vector<ManagedSpace> desktops;
    std::copy_if(spaces.begin(), spaces.end(), std::back_inserter(desktops),
                 [&](const auto& space) { return space.display == window.display; });
    if (desktops.size() >= 3 && desktops[2].index != window.space)
      scatter.emplace_back(window.id, desktops[2].id);
  }

  double waits = 0, work = 0, restored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& [window, space] : scatter)
      setup.windowSystem->moveWindowToSpace(window, space);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the window manager settles
    WaitCountingClock engineClock;
    auto backend = connect(engineClock);
    AlwaysTrustedAccessibility accessibility;
    NoFinderWindowDocuments noFinder;
    RestoreEngine engine(
        {*backend.windowSystem, *backend.spaceCreator, *backend.applicationIdentifier,
         *backend.launcher, noFinder, accessibility, engineClock},
        backend.ownProcessIdentifier);
    RestoreCancellationToken cancellation;
    state.ResumeTiming();

    const auto start = engineClock.now();
    const auto report = engine.apply(profile, cancellation);
    const Seconds whole = engineClock.now() - start;

    const Seconds waited = engineClock.waited();
    waits += waited.count();
    work += (whole - waited).count();
    restored += static_cast<double>(report.restored);
  }
  const auto perIteration = benchmark::Counter::kAvgIterations;
  state.counters["waits_ms"] = benchmark::Counter(waits * 1000, perIteration);
  state.counters["x11Work_ms"] = benchmark::Counter(work * 1000, perIteration);
  state.counters["restored"] = benchmark::Counter(restored, perIteration);
  state.counters["moved"] = static_cast<double>(scatter.size());
}
BENCHMARK(BM_X11Apply)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "x11_bench: DISPLAY is not set (run it in bench/x11_peers.sh)\n");
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

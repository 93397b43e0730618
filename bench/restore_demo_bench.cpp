// A real-time apply of the demo preset on the simulated desktop (a JSON world file, every
// window-system call one locked read-change-write transaction), after the windows were
// scattered. The waits the algorithm mandates for this case are one poll interval (0.1 s): the
// first pass applies every frame, the second verifies them. The counter "mandatedWait" states it;
// compare the median with it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "capture/profile_capture_service.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_clock.h"
#include "platform/testing/fake_screens.h"
#include "restore/restore_engine.h"
#include "windowsystem/sim/presets.h"
#include "windowsystem/sim/world_file.h"
#include "windowsystem/world/world_services.h"

namespace {

using namespace stowmere;

class Trusted final : public AccessibilityTrustChecking {
 public:
  bool isProcessTrusted() override { return true; }
};

void BM_ApplyDemo(benchmark::State& state) {
  char pattern[] = "/tmp/stowmere-bench-XXXXXX";
  const std::filesystem::path folder = ::mkdtemp(pattern);
  PosixFileSystem files;
  PosixFileLocking locking;
  SystemClock clock;
  FakeScreens screens;
  Trusted trusted;
  StowmereProfile profile;
  {
    WorldFile::create(folder / "saved.json", demoWorld(), files, locking);
    WorldFile world(folder / "saved.json", files, locking, clock);
    WorldServices services(world);
    ProfileCaptureService capture(services.windowSystem, services.applicationIdentifier,
                                  services.finderDocuments, screens, clock, "com.stowmere.app");
    profile = capture.captureProfile("Demo");
  }
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto path = folder / ("world-" + std::to_string(run++) + ".json");
    WorldFile::create(path, demoWorld(), files, locking);
    WorldFile world(path, files, locking, clock);
    world.update([](World& w) { userShuffle(w, 7); });
    WorldServices services(world);
    RestoreEngine engine(
        {services.windowSystem, services.spaceCreator, services.applicationIdentifier,
         services.launcher, services.finderDocuments, trusted, clock},
        1);
    RestoreCancellationToken token;
    state.ResumeTiming();
    const auto report = engine.apply(profile, token);
    benchmark::DoNotOptimize(report);
    if (report.restored != static_cast<std::int64_t>(profile.placements.size())) {
      state.SkipWithError("not every window was restored");
    }
  }
  state.counters["mandatedWait"] = 0.1;
  state.counters["windows"] = static_cast<double>(profile.placements.size());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ApplyDemo)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What one window-system call that changes nothing costs on the simulated desktop: the lock, a
// read of the world file and the comparison with the world this process kept. The apply above
// makes about 65 calls besides its one wait; about 17 of them change the world and write it.
void BM_SimulatedCall(benchmark::State& state) {
  char pattern[] = "/tmp/stowmere-bench-XXXXXX";
  const std::filesystem::path folder = ::mkdtemp(pattern);
  PosixFileSystem files;
  PosixFileLocking locking;
  SystemClock clock;
  WorldFile::create(folder / "world.json", demoWorld(), files, locking);
  WorldFile world(folder / "world.json", files, locking, clock);
  WorldServices services(world);
  const auto window = services.windowSystem.readWindows(std::nullopt).front().id;
  for (auto _ : state) benchmark::DoNotOptimize(services.windowSystem.readWindowFrame(window));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SimulatedCall)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

// The restore engine's own cost, in virtual time:
//   BM_ApplyInstant  a layout of 200 windows on 4 displays × 6 Desktops against a window system
//   that
//                    answers at once from memory, so the time measured is the engine's own;
//                    counters give the window-system calls per window.
//   BM_ApplyFake     the same layout on the in-memory fake (World rules, effects, call recording),
//   for
//                    comparison: engine plus a believable machine.

#include <benchmark/benchmark.h>
#include <map>

#include "platform/testing/virtual_clock.h"
#include "restore/restore_engine.h"
#include "windowsystem/testing/fake_window_system.h"

namespace {

using namespace stowmere;

// 4 displays × 6 desktops and 20 applications × 10 windows give the 200 windows that both the
// memory system and the layout hold.
constexpr int kDisplays = 4, kDesktops = 6, kApplications = 20, kWindowsPerApplication = 10;

// Both systems and layout() name displays by this string, so a placement's display matches by
// equality; display 2 is "DISPLAY-2".
std::string uuidOf(int display) { return "DISPLAY-" + std::to_string(display); }

// Displays, Spaces and windows in plain memory; every request takes effect at once.
class InstantWindowSystem final : public WindowSystemControlling,
                                  public ApplicationIdentifying,
                                  public ApplicationLaunching,
                                  public SpaceCreating,
                                  public FinderWindowDocumentProviding,
                                  public AccessibilityTrustChecking {
 public:
  // Per-operation counts from count(); makeManagedDisplays, the application checks, launching,
  // desktops, Finder and trust are never counted, so they are absent from the map.
  std::map<std::string, std::int64_t> calls;
  std::vector<DisplayDescriptor> displays;
  std::vector<ManagedSpace> spaces;
  std::map<std::int64_t, ManagedWindow> windows;

  // Display d gets id d + 1 and a 1920×1080 frame at x = d × 2000; only display 0 is main. Space
  // ids run 100 + d × 6 + s and indexes d × 6 + s + 1, so d = 2, s = 3 gives id 115 and index 16;
  // indexes 1 to 24 in list order are what spaceWithIndex relies on.
  InstantWindowSystem() {
    for (int d = 0; d < kDisplays; ++d) {
      displays.push_back({static_cast<std::uint32_t>(d + 1),
                          uuidOf(d),
                          d + 1,
                          {d * 2000.0, 0, 1920, 1080},
                          d == 0});
      for (int s = 0; s < kDesktops; ++s) {
        ManagedSpace space;
        space.id = 100 + d * kDesktops + s;
        space.index = d * kDesktops + s + 1;
        space.display = d + 1;
        spaces.push_back(space);
      }
    }
    for (int a = 0; a < kApplications; ++a) {
      for (int w = 0; w < kWindowsPerApplication; ++w) {
        ManagedWindow window;
        // Ids 1000 to 1199 and pid 500 + a; bundleIdentifierForProcess undoes the pid offset, so
        // pid 507 answers "com.example.app7", the layout's identifier for App7.
        window.id = 1000 + a * kWindowsPerApplication + w;
        window.pid = 500 + a;
        window.app = "App" + std::to_string(a);
        window.title = "Window " + std::to_string(w);
        // Every window starts on the first display's first desktop with one frame, so the engine
        // must move and resize most of them.
        window.display = 1;
        window.space = 1;
        window.frame = {10, 10, 300, 200};
        windows[window.id] = window;
      }
    }
  }

  // The comma operator counts the call, then returns the stored list.
  std::vector<DisplayDescriptor> readDisplays() override { return count("readDisplays"), displays; }
  std::vector<ManagedSpace> readSpaces(const std::vector<DisplayDescriptor>&) override {
    return count("readSpaces"), spaces;
  }
  std::vector<ManagedDisplay> makeManagedDisplays(const std::vector<DisplayDescriptor>& ds,
                                                  const std::vector<ManagedSpace>&) override {
    std::vector<ManagedDisplay> result;
    // Copies each descriptor's id, uuid, index, frame and main flag; the remaining member is left
    // empty.
    for (const auto& d : ds) result.push_back({d.id, d.uuid, d.index, d.frame, {}, d.isMain});
    return result;
  }
  std::vector<ManagedWindow> readWindows(const std::optional<std::set<std::string>>&) override {
    count("readWindows");
    std::vector<ManagedWindow> result;
    for (const auto& [id, window] : windows) result.push_back(window);
    return result;
  }
  ManagedWindow readWindow(std::int64_t n) override { return count("readWindow"), windows.at(n); }
  WindowFrame readWindowFrame(std::int64_t n) override {
    return count("readWindowFrame"), windows.at(n).frame;
  }
  bool isWindowOnSpace(std::int64_t n, std::int64_t spaceId) override {
    count("isWindowOnSpace");
    // A window's space field holds a space index, so it is turned into that space's id before
    // comparing.
    return spaceWithIndex(windows.at(n).space).id == spaceId;
  }
  void moveWindowToSpace(std::int64_t n, std::int64_t spaceId) override {
    count("moveWindowToSpace");
    // Maps a space id to its index by scanning; an unknown id leaves the window where it was.
    for (const auto& space : spaces) {
      if (space.id == spaceId) windows.at(n).space = space.index;
    }
  }
  void setWindowFrame(std::int64_t n, std::int64_t x, std::int64_t y, std::int64_t w,
                      std::int64_t h) override {
    count("setWindowFrame");
    windows.at(n).frame = {double(x), double(y), double(w), double(h)};
  }
  void focusDisplay(std::int64_t) override { count("focusDisplay"); }

  std::optional<std::string> bundleIdentifierForProcess(std::int32_t pid) override {
    count("bundleIdentifierForProcess");
    return "com.example.app" + std::to_string(pid - 500);
  }
  // Every application counts as running and installed, nothing is launched or opened, and no
  // desktop is created, so the apply never waits on these.
  bool isApplicationRunning(const std::string&) override { return true; }
  bool isApplicationInstalled(const std::string&) override { return true; }
  std::set<std::string> launchApplications(const std::vector<std::string>&,
                                           const RestoreCancellationToken&, double) override {
    return {};
  }
  std::set<std::string> openFinderFolders(const std::vector<WindowPlacement>&,
                                          const RestoreCancellationToken&) override {
    return {};
  }
  void createDesktop(const ManagedDisplay&, const RestoreCancellationToken&) override {}
  std::vector<FinderWindowDocument> finderWindowDocuments() override { return {}; }
  bool isProcessTrusted() override { return true; }

 private:
  // Indexes are 1-based and map straight to list positions; an index outside 1 to 24 throws from
  // at().
  const ManagedSpace& spaceWithIndex(std::int64_t index) const {
    return spaces.at(static_cast<std::size_t>(index - 1));
  }
  void count(const char* operation) { ++calls[operation]; }
};

// Window n goes to display n % 4 and desktop 1 + (n / 4) % 6; n = 13 gives "DISPLAY-1", desktop 4.
// Window w of an application gets ordinal w + 1 and frame {0.05w, 0.04w, 0.4, 0.5}, so w = 3 gives
// {0.15, 0.12, 0.4, 0.5}.
StowmereProfile layout() {
  StowmereProfile profile;
  profile.name = "Bench";
  int n = 0;
  for (int a = 0; a < kApplications; ++a) {
    for (int w = 0; w < kWindowsPerApplication; ++w, ++n) {
      WindowPlacement p;
      p.app = "App" + std::to_string(a);
      p.bundleIdentifier = "com.example.app" + std::to_string(a);
      p.title = "Window " + std::to_string(w);
      p.appOrdinal = w + 1;
      p.displayUUID = uuidOf(n % kDisplays);
      p.spaceOrdinal = 1 + (n / kDisplays) % kDesktops;
      p.normalizedFrame = {0.05 * (w % 10), 0.04 * (w % 10), 0.4, 0.5};
      profile.placements.push_back(p);
    }
  }
  return profile;
}

void BM_ApplyInstant(benchmark::State& state) {
  const auto profile = layout();
  std::map<std::string, std::int64_t> calls;
  for (auto _ : state) {
    // A new system per iteration, built untimed, so each apply starts from the scattered state
    // with zeroed counts; the same object serves all six roles.
    state.PauseTiming();
    InstantWindowSystem system;
    VirtualClock clock;
    RestoreEngine engine({system, system, system, system, system, system, clock}, 1);
    RestoreCancellationToken token;
    state.ResumeTiming();
    const auto report = engine.apply(profile, token);
    benchmark::DoNotOptimize(report);
    if (report.restored != 200) state.SkipWithError("not every window was restored");
    // Only the last iteration's counts survive to be reported.
    calls = system.calls;
  }
  const double windows = static_cast<double>(profile.placements.size());
  std::int64_t perWindow = 0;
  // Reports each per-window operation as calls per window, their sum per window, and the total of
  // every counted call.
  for (const auto* op : {"moveWindowToSpace", "isWindowOnSpace", "setWindowFrame",
                         "readWindowFrame", "readWindow"}) {
    state.counters[std::string(op) + "/window"] = static_cast<double>(calls[op]) / windows;
    perWindow += calls[op];
  }
  state.counters["perWindowCalls/window"] = static_cast<double>(perWindow) / windows;
  std::int64_t all = 0;
  for (const auto& [op, count] : calls) all += count;
  state.counters["allCalls"] = static_cast<double>(all);
}
BENCHMARK(BM_ApplyInstant)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The same displays, applications and 200 windows as InstantWindowSystem, all placed on desktop 1
// of the first display, built once outside the timed loop.
World fakeWorld() {
  World world;
  std::vector<std::string> uuids;
  for (int d = 0; d < kDisplays; ++d)
    uuids.push_back(world.addDisplay({d * 2000.0, 0, 1920, 1080}, kDesktops, uuidOf(d)));
  std::vector<std::int64_t> pids;
  for (int a = 0; a < kApplications; ++a) {
    pids.push_back(
        world.addApplication("App" + std::to_string(a), "com.example.app" + std::to_string(a)).pid);
  }
  for (int a = 0; a < kApplications; ++a) {
    for (int w = 0; w < kWindowsPerApplication; ++w) {
      world.addWindow(pids[static_cast<std::size_t>(a)], "Window " + std::to_string(w),
                      world.desktop(uuids[0], 1), {10, 10, 300, 200});
    }
  }
  return world;
}

void BM_ApplyFake(benchmark::State& state) {
  const auto profile = layout();
  const auto world = fakeWorld();
  for (auto _ : state) {
    state.PauseTiming();
    VirtualClock clock;
    // A fake built from the prepared world on each iteration, so every apply starts from the same
    // unmoved windows.
    FakeWindowSystem fake(world, clock);
    // Only its trust answer is used; the fake supplies every other role.
    InstantWindowSystem trust;
    RestoreEngine engine({fake.windowSystem(), fake.spaceCreator(), fake.applicationIdentifier(),
                          fake.launcher(), fake.finderDocuments(), trust, clock},
                         1);
    RestoreCancellationToken token;
    state.ResumeTiming();
    const auto report = engine.apply(profile, token);
    benchmark::DoNotOptimize(report);
    if (report.restored != 200) state.SkipWithError("not every window was restored");
  }
}
BENCHMARK(BM_ApplyFake)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

// The profile store on the real file system:
//   BM_LoadProfiles  listing a folder of 1,000 layouts of 50 windows each;
//   BM_Replace       one replace (read, previous version written, new version written, fsyncs),
//                    timed call by call so that the median is per call.
//   BM_DecodeOnly    the same 1,000 documents decoded from memory, to separate parsing from I/O.

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <stdlib.h>

#include "model/profile_json.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "storage/profile_store.h"

namespace {

using namespace stowmere;
namespace fs = std::filesystem;

StowmereProfile makeLayout(int index, std::mt19937_64& random) {
  StowmereProfile profile;
  profile.name = "Layout " + std::to_string(index);
  profile.capturedAt = Timestamp(std::chrono::seconds(1'700'000'000 + index));
  profile.displayLayouts = {
      {"37D8832A-2D66-02CA-B9F7-8F30A301B230", 3, "Built-in Retina Display", 1.6},
      {"9A1B7F3C-0D2E-4F60-8A1B-2C3D4E5F6071", 2, "LG UltraFine", 1.7777}};
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  for (int w = 0; w < 50; ++w) {
    WindowPlacement placement;
    placement.app = "Application " + std::to_string(w % 9);
    placement.bundleIdentifier = "com.example.application" + std::to_string(w % 9);
    placement.title = "Document " + std::to_string(w) + " — Project";
    placement.capturedWindowID = 1000 + w;
    placement.appOrdinal = 1 + w / 9;
    placement.displayUUID = profile.displayLayouts[w % 2].uuid;
    placement.spaceOrdinal = 1 + w % 2;
    placement.normalizedFrame = {fraction(random), fraction(random), fraction(random),
                                 fraction(random)};
    if (w % 9 == 0) placement.documentURL = "file:///home/user/Projects/" + std::to_string(w) + "/";
    profile.placements.push_back(placement);
  }
  return profile;
}

// A folder below the temporary folder, removed at exit.
struct BenchFolder {
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "stowmere-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~BenchFolder() { fs::remove_all(path); }
  fs::path path;
};

void BM_LoadProfiles(benchmark::State& state) {
  BenchFolder folder;
  PosixFileSystem fileSystem;
  PosixFileLocking locking;
  ProfileStore store(fileSystem, locking, folder.path / "Profiles");
  std::mt19937_64 random(1);
  // Written directly: saving a new name scans the folder by content, which would make setting up
  // 1,000 layouts quadratic and is not what is measured here.
  for (int i = 0; i < 1000; ++i) {
    const StowmereProfile profile = makeLayout(i, random);
    fileSystem.createFile(store.profileFileURL(profile.name), encodeProfile(profile), 0600);
  }
  for (auto _ : state) {
    auto profiles = store.loadProfiles();
    benchmark::DoNotOptimize(profiles);
    if (profiles.size() != 1000) state.SkipWithError("not every layout was listed");
  }
}
BENCHMARK(BM_LoadProfiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

void BM_DecodeOnly(benchmark::State& state) {
  std::mt19937_64 random(1);
  std::vector<std::string> documents;
  for (int i = 0; i < 1000; ++i) documents.push_back(encodeProfile(makeLayout(i, random)));
  for (auto _ : state) {
    for (const auto& document : documents) benchmark::DoNotOptimize(decodeProfile(document));
  }
}
BENCHMARK(BM_DecodeOnly)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

void BM_Replace(benchmark::State& state) {
  static BenchFolder folder;
  static PosixFileSystem fileSystem;
  static PosixFileLocking locking;
  static ProfileStore store(fileSystem, locking, folder.path / "Profiles");
  static std::mt19937_64 random(2);
  static const bool prepared = [] {
    store.save(makeLayout(0, random));
    return true;
  }();
  benchmark::DoNotOptimize(prepared);
  const StowmereProfile next = makeLayout(0, random);
  for (auto _ : state) store.replace(next);
}
// 1,000 calls, each its own repetition, so the aggregates are per call.
BENCHMARK(BM_Replace)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1)
    ->Repetitions(1000)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

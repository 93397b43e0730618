// Every input in fuzz/corpus/TARGET and fuzz/regressions/TARGET goes through TARGET's check; each
// file is a separate failure, named by its path.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <vector>

#include "checks.h"

namespace stowmere::fuzz {

// GoogleTest uses this overload to print a parameter, so a failing case shows the target's name
// instead of raw bytes.
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }

namespace {

namespace fs = std::filesystem;

// The path comes from the STOWMERE_FUZZ_DIR macro, which is set when the test is built.
const fs::path kFuzzFolder = STOWMERE_FUZZ_DIR;

// Returns the regular files sorted by path and skips README.md. A missing folder gives an empty
// list, so a target with no regressions folder passes.
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string contentsOf(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  // The file is read in binary so that every byte reaches the check unchanged.
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedCorpusKeepsEveryProperty) {
  const auto files = filesIn(kFuzzFolder / "corpus" / GetParam().name);
  // The fuzz script starts from these files; a target without seeds starts blind.
  ASSERT_FALSE(files.empty()) << "no seeds in fuzz/corpus/" << GetParam().name;
  for (const auto& file : files) {
    // check returns nullopt when every property holds; any other value is the failure, reported
    // together with the file's path.
    EXPECT_EQ(GetParam().check(contentsOf(file)), std::nullopt) << file;
  }
}

TEST_P(FuzzReplay, EveryInputAFuzzerStoppedAtKeepsEveryProperty) {
  for (const auto& file : filesIn(kFuzzFolder / "regressions" / GetParam().name)) {
    EXPECT_EQ(GetParam().check(contentsOf(file)), std::nullopt) << file;
  }
}

// One instance per target, each named after its target.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(targets()),
                         [](const testing::TestParamInfo<Target>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace stowmere::fuzz

// Writing a file through a temporary file that replaces it, over a file system that fails on
// demand: whichever step fails, the target keeps its old content and no temporary file is left.

#include "platform/atomic_write.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "model/errors.h"
#include "support/faulty_file_system.h"
#include "support/temporary_folder.h"

namespace stowmere::testing {
namespace {

namespace fs = std::filesystem;
using Op = FaultyFileSystem::Operation;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Collects the names directly inside the folder and sorts them, so the tests can compare a
// folder's contents with ElementsAre whatever order the directory iterator yields.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One scenario: description also names the generated test, failingStep (when set) is the one
// FaultyFileSystem operation made to fail, and durability is passed to the write.
struct WriteRow {
  std::string description;
  bool targetExists;
  std::optional<Op> failingStep;  // fails once with EIO
  WriteDurability durability;
};
// Lets gtest print a row by its description in failure messages instead of as raw bytes.
void PrintTo(const WriteRow& row, std::ostream* os) { *os << row.description; }

class WriteFileAtomicallyTest : public ::testing::TestWithParam<WriteRow> {};

TEST_P(WriteFileAtomicallyTest, LeavesTheOldOrTheNewContentAndNoTemporaryFile) {
  const WriteRow& row = GetParam();
  TemporaryFolder folder;
  FaultyFileSystem fileSystem;
  const auto target = folder / "layout.json";
  if (row.targetExists) writeFile(target, "old");
  // The count of 1 fails only the first call of that operation, so any later call of the same kind
  // succeeds.
  if (row.failingStep) fileSystem.failNext(*row.failingStep, 1, EIO);

  const auto write = [&] {
    writeFileAtomically(fileSystem, target, folder / ".layout.json.tmp", "new", 0640,
                        row.durability);
  };
  // With a failing step the EIO must reach the caller as a SystemError, and the folder must look
  // as before: the old file alone, or nothing at all.
  if (row.failingStep) {
    try {
      write();
      ADD_FAILURE() << "expected a failure";
    } catch (const SystemError& error) {
      EXPECT_EQ(error.errorNumber(), EIO);
    }
    if (row.targetExists) {
      EXPECT_EQ(readFile(target), "old");
      EXPECT_THAT(namesIn(folder.path()), ElementsAre("layout.json"));
    } else {
      EXPECT_THAT(namesIn(folder.path()), IsEmpty());
    }
  } else {
    write();
    EXPECT_EQ(readFile(target), "new");
    // The mode 0640 handed to the write must end up on the target.
    EXPECT_EQ(fileSystem.status(target).permissions, 0640u);
    EXPECT_THAT(namesIn(folder.path()), ElementsAre("layout.json"));
  }
  // Checked on every row, failed or not: at least one write reached the file system, and every
  // recorded one carried the row's durability.
  EXPECT_FALSE(fileSystem.writeDurabilities().empty());
  EXPECT_THAT(fileSystem.writeDurabilities(), ::testing::Each(row.durability));
}

INSTANTIATE_TEST_SUITE_P(
    AtomicWrite, WriteFileAtomicallyTest,
    ::testing::Values(
        WriteRow{"NewFile", false, std::nullopt, WriteDurability::durable},
        WriteRow{"OverAFile", true, std::nullopt, WriteDurability::durable},
        WriteRow{"OverAFileAtomicOnly", true, std::nullopt, WriteDurability::atomicOnly},
        WriteRow{"FailedCreateOfANewFile", false, Op::createFile, WriteDurability::durable},
        WriteRow{"FailedCreateOverAFile", true, Op::createFile, WriteDurability::durable},
        WriteRow{"FailedMoveOfANewFile", false, Op::moveReplacing, WriteDurability::durable},
        WriteRow{"FailedMoveOverAFile", true, Op::moveReplacing, WriteDurability::durable},
        WriteRow{"FailedMoveAtomicOnly", true, Op::moveReplacing, WriteDurability::atomicOnly}),
    [](const auto& row) { return row.param.description; });

// The move fails with EXDEV and the removal of the temporary file then fails with EPERM. The
// move's EXDEV must be the error thrown, removal must still be tried once, and the old content
// must survive.
TEST(WriteFileAtomicallyCleanupTest, AFailedRemovalStillRaisesTheFailureOfTheMove) {
  TemporaryFolder folder;
  FaultyFileSystem fileSystem;
  writeFile(folder / "layout.json", "old");
  fileSystem.failNext(Op::moveReplacing, 1, EXDEV);
  fileSystem.failNext(Op::remove, 1, EPERM);
  try {
    writeFileAtomically(fileSystem, folder / "layout.json", folder / ".layout.json.tmp", "new",
                        0600, WriteDurability::durable);
    ADD_FAILURE() << "expected a failure";
  } catch (const SystemError& error) {
    EXPECT_EQ(error.errorNumber(), EXDEV);
  }
  EXPECT_EQ(fileSystem.callCount(Op::remove), 1) << "the temporary file was meant to be removed";
  EXPECT_EQ(readFile(folder / "layout.json"), "old");
}

// The name must sit beside the target, start with a dot and the prefix, carry uppercase hex groups
// of 8-4-4-4-12 and end in .tmp; two calls with the same arguments must differ.
TEST(UniqueTemporaryPathTest, IsAFreshHiddenNameInTheTargetsFolder) {
  const fs::path target = "/data/Profiles/profile-576f726b.json";
  const auto first = uniqueTemporaryPath(target, "profile-write");
  EXPECT_EQ(first.parent_path(), target.parent_path());
  EXPECT_THAT(
      first.filename().string(),
      ::testing::MatchesRegex(R"(\.profile-write-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\.tmp)"));
  EXPECT_NE(uniqueTemporaryPath(target, "profile-write"), first);
}

}  // namespace
}  // namespace stowmere::testing

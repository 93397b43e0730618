#include <gtest/gtest.h>

#include "platform/posix/posix_file_system.h"
#include "support/temporary_folder.h"

namespace stowmere::testing {
namespace {

struct ReplaceRow {
  std::string description;
  WriteDurability durability;
  bool targetExists;
};
void PrintTo(const ReplaceRow& row, std::ostream* os) { *os << row.description; }

class MoveReplacingTest : public ::testing::TestWithParam<ReplaceRow> {};

// Whichever way the system replaces the file (a rename, or an exchange and a removal), the
// target ends with the new content and the temporary file is gone.
TEST_P(MoveReplacingTest, LeavesTheNewContentAndNoTemporaryFile) {
  TemporaryFolder folder;
  PosixFileSystem fileSystem;
  const auto target = folder / "world.json";
  const auto temporary = folder / ".world.json.tmp";
  if (GetParam().targetExists) writeFile(target, "old world");
  fileSystem.createFile(temporary, "new world", 0644, GetParam().durability);
  fileSystem.moveReplacing(temporary, target, GetParam().durability);
  EXPECT_EQ(readFile(target), "new world");
  EXPECT_FALSE(std::filesystem::exists(temporary));
  EXPECT_EQ(fileSystem.status(target).permissions, 0644u);
}

INSTANTIATE_TEST_SUITE_P(
    FileSystem, MoveReplacingTest,
    ::testing::Values(ReplaceRow{"DurableOverAFile", WriteDurability::durable, true},
                      ReplaceRow{"DurableToANewName", WriteDurability::durable, false},
                      ReplaceRow{"AtomicOnlyOverAFile", WriteDurability::atomicOnly, true},
                      ReplaceRow{"AtomicOnlyToANewName", WriteDurability::atomicOnly, false}),
    [](const auto& row) { return row.param.description; });

}  // namespace
}  // namespace stowmere::testing

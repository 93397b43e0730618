/*
 * Checks the POSIX exclusive lock: it is held while a FileLock or the object it was moved into
 * lives, and freed when the last one goes, leaving the lock file behind. A path whose folder is
 * missing or that is a symbolic link throws SystemError, and the link's target is never created.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include "model/errors.h"
#include "platform/posix/posix_file_locking.h"
#include "support/temporary_folder.h"

namespace stowmere::testing {
namespace {

// Whether someone else could take the lock right now, asked without waiting.
bool lockIsFree(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw SystemError::fromErrno(errno, "open", path.string());
  // LOCK_NB makes flock return at once instead of waiting; success means the lock was free, and
  // closing the descriptor drops the lock just taken.
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// A fresh open in the same process contends with the held lock, because flock locks belong to open
// file descriptions.
TEST(PosixFileLockingTest, TheLockIsHeldUntilItsLastOwnerIsGone) {
  TemporaryFolder folder;
  const auto path = folder / "world.json.lock";
  PosixFileLocking locking;
  std::optional<FileLock> moved;
  {
    FileLock lock = locking.lockExclusively(path);
    EXPECT_FALSE(lockIsFree(path));
    moved.emplace(std::move(lock));
  }
  EXPECT_FALSE(lockIsFree(path)) << "the lock went with the object it was moved to";
  moved.reset();
  EXPECT_TRUE(lockIsFree(path));
  EXPECT_TRUE(std::filesystem::exists(path)) << "the lock file stays for the next one";
}

TEST(PosixFileLockingTest, ALockFileThatCantBeOpenedIsASystemError) {
  TemporaryFolder folder;
  PosixFileLocking locking;
  EXPECT_THROW((void)locking.lockExclusively(folder / "missing" / "world.json.lock"), SystemError);
  std::filesystem::create_symlink(folder / "elsewhere", folder / "linked.lock");
  EXPECT_THROW((void)locking.lockExclusively(folder / "linked.lock"), SystemError)
      << "a symbolic link is never followed";
  EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
}

}  // namespace
}  // namespace stowmere::testing

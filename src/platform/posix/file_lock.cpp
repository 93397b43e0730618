/*
 * Takes the lock in the constructor and releases it by closing the descriptor in the destructor.
 */
#include "platform/posix/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "model/errors.h"

namespace stowmere {

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) throw SystemError::fromErrno(errno, "open", path.string());
  // EINTR retries; any other error closes the descriptor before throwing, because a constructor
  // that throws never reaches the destructor.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd_);
    throw SystemError::fromErrno(error, "lock", path.string());
  }
}

ExclusiveFileLock::~ExclusiveFileLock() {
  ::close(fd_);  // releases the lock
}

}  // namespace stowmere

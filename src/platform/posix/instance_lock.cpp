#include "platform/posix/instance_lock.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

#include "model/errors.h"

namespace stowmere {
namespace {

std::int64_t holderPid(int fd) {
  char buffer[32];
  const auto length = ::pread(fd, buffer, sizeof buffer, 0);
  if (length <= 0) return 0;
  std::int64_t pid = 0;
  const auto [end, error] = std::from_chars(buffer, buffer + length, pid);
  return error == std::errc() && pid > 0 ? pid : 0;
}

}  // namespace

std::variant<InstanceLock, std::int64_t> InstanceLock::acquire(
    const std::filesystem::path& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw SystemError::fromErrno(errno, "Opening", lockFile.string());
  int result = 0;
  while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (result != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      const auto pid = holderPid(fd);
      ::close(fd);
      return pid;
    }
    ::close(fd);
    throw SystemError::fromErrno(error, "Locking", lockFile.string());
  }
  // Written after locking, so the pid in the file is always the holder's (or being written).
  const auto text = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    const int error = errno;
    ::close(fd);
    throw SystemError::fromErrno(error, "Writing", lockFile.string());
  }
  return InstanceLock(fd);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// Closing the last descriptor of the open file releases the lock. The file stays: removing it
// would race with an agent that has just opened it.
InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace stowmere

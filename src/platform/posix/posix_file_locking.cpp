#include "platform/posix/posix_file_locking.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "model/errors.h"

namespace stowmere {
namespace {

// The open lock file; closing it releases the lock.
class OpenLockFile final : public FileLock::Holding {
 public:
  OpenLockFile() = default;
  OpenLockFile(const OpenLockFile&) = delete;
  OpenLockFile& operator=(const OpenLockFile&) = delete;
  ~OpenLockFile() override {
    if (fd >= 0) ::close(fd);
  }

  int fd = -1;
};

}  // namespace

FileLock PosixFileLocking::lockExclusively(const std::filesystem::path& path) {
  auto file = std::make_unique<OpenLockFile>();
  file->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (file->fd < 0) throw SystemError::fromErrno(errno, "open", path.string());
  while (::flock(file->fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    throw SystemError::fromErrno(errno, "lock", path.string());  // the file closes on the way out
  }
  return FileLock(std::move(file));
}

}  // namespace stowmere

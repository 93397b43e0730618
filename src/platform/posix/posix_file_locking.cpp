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

// Takes the lock `operation` (LOCK_EX, LOCK_SH) on the open lock file, waiting for it.
FileLock locked(std::unique_ptr<OpenLockFile> file, int operation,
                const std::filesystem::path& path) {
  while (::flock(file->fd, operation) != 0) {
    if (errno == EINTR) continue;
    throw SystemError::fromErrno(errno, "lock", path.string());  // the file closes on the way out
  }
  return FileLock(std::move(file));
}

}  // namespace

FileLock PosixFileLocking::lockExclusively(const std::filesystem::path& path) {
  auto file = std::make_unique<OpenLockFile>();
  file->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (file->fd < 0) throw SystemError::fromErrno(errno, "open", path.string());
  return locked(std::move(file), LOCK_EX, path);
}

FileLock PosixFileLocking::lockShared(const std::filesystem::path& path) {
  auto file = std::make_unique<OpenLockFile>();
  // Read-only: flock needs no write access, and a reader may have none.
  file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (file->fd < 0) throw SystemError::fromErrno(errno, "open", path.string());
  return locked(std::move(file), LOCK_SH, path);
}

}  // namespace stowmere

/*
 * Mounts a tmpfs of fixed size at a folder so tests can meet a disk that is truly full or
 * read-only. The constructor records why mounting failed instead of throwing, and the destructor
 * detaches only a mount that succeeded. remount passes the same size and owner options again with
 * other flags, and fill and makeRoom add and remove one filler file.
 */
#include "support/small_disk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace stowmere::testing {

// For bytes 1048576 and owner 1000 the options read size=1048576,mode=0700,uid=1000,gid=1000.
SmallDisk::SmallDisk(const std::filesystem::path& mountPoint, std::size_t bytes, unsigned owner)
    : path_(mountPoint),
      options_("size=" + std::to_string(bytes) + ",mode=0700,uid=" + std::to_string(owner) +
               ",gid=" + std::to_string(owner)) {
  std::filesystem::create_directories(path_);
  if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options_.c_str()) != 0) {
    reason_ = "a small disk can't be mounted here (" + std::string(std::strerror(errno)) +
              "); run the tests as root to include it";
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH unmounts even while files on it are still open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::remount(unsigned long flags) {
  // Flags of 0 drop MS_RDONLY, making the disk writable again.
  if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | flags, options_.c_str()) != 0) {
    ADD_FAILURE() << "remounting " << path_ << ": " << std::strerror(errno);
  }
}

void SmallDisk::makeReadOnly() { remount(MS_RDONLY); }
void SmallDisk::makeWritable() { remount(0); }

void SmallDisk::fill() {
  const std::string filler = (path_ / "filler").string();
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  // Ever smaller pieces, down to single bytes, until not even one fits.
  const std::vector<char> block(4096, 'x');
  // Pieces of 4096 bytes are written until one fails, then 2048, 1024 and so on down to 1; when
  // even one byte fails, piece becomes 0 and the loop ends. Any error halves the piece, so the
  // loop always ends.
  for (std::size_t piece = block.size(); piece > 0;) {
    if (::write(fd, block.data(), piece) < 0) {
      if (errno != ENOSPC) ADD_FAILURE() << std::strerror(errno);
      piece /= 2;
    }
  }
  ::close(fd);
}

void SmallDisk::makeRoom() { std::filesystem::remove(path_ / "filler"); }

}  // namespace stowmere::testing

/*
 * Gives the program file-system access through plain POSIX calls. Every failed call becomes a
 * SystemError carrying errno, the operation and the path, through fail. Reads check that the
 * opened descriptor is a regular file and read on to the end even if the file grows meanwhile.
 * Creation refuses any existing entry and removes its half-written file on a later failure. The
 * WriteDurability passed in decides how much flushing a creation or replacement does, and whether
 * a replacement may use the one-step exchange.
 */
#include "platform/posix/posix_file_system.h"

#include <cerrno>
#include <cstdio>  // renameat2 (Linux)
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "model/errors.h"
#include "platform/posix/descriptor.h"

namespace stowmere {
namespace {

// errno is read here, at the time of the call, so a caller must keep errno from the failing call
// until then, as failAndRemove does across its own close and unlink.
[[noreturn]] void fail(std::string_view operation, const std::filesystem::path& path) {
  throw SystemError::fromErrno(errno, operation, path.string());
}

// Makes a rename or creation in `folder` survive a power loss.
void syncFolder(const std::filesystem::path& folder) {
  // An empty folder, the parent of a bare file name, means the current directory.
  Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) fail("Opening the folder", folder);
  // fsync fails with EINVAL where a folder can't be synchronised; that is taken as nothing to
  // flush, not as an error.
  if (::fsync(fd.get()) != 0 && errno != EINVAL) fail("Flushing the folder", folder);
}

// Exchanges two files in one atomic step where the system can (Linux). A rename over an existing
// file makes ext4 start writing the new file's data out first, so that a crash can't leave it
// empty; that costs every replacement a fraction of a millisecond, which a write that doesn't
// have to survive a crash is better without. False when the exchange isn't available here.
bool swapped([[maybe_unused]] const std::filesystem::path& from,
             [[maybe_unused]] const std::filesystem::path& to) {
#ifdef RENAME_EXCHANGE
  // The exchange needs a file at both paths; when `to` doesn't exist yet or the file system
  // refuses the flag, this fails and the caller falls back to rename.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
#else
  return false;
#endif
}

}  // namespace

// lstat reports a symbolic link as itself rather than what it points to. A missing path, or one
// under a non-folder, gives a default FileStatus whose exists stays false.
FileStatus PosixFileSystem::status(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    fail("Reading the attributes of", path);
  }
  FileStatus status;
  status.exists = true;
  status.isDirectory = S_ISDIR(info.st_mode);
  status.isRegularFile = S_ISREG(info.st_mode);
  status.isSymbolicLink = S_ISLNK(info.st_mode);
  if (info.st_size >= 0) status.size = static_cast<std::uint64_t>(info.st_size);
  // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file-type
  // bits.
  status.permissions = info.st_mode & 07777;
  return status;
}

std::vector<std::string> PosixFileSystem::listDirectory(const std::filesystem::path& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) fail("Listing the folder", folder);
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; only a fresh errno of zero before each
  // call tells the two apart afterwards.
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) fail("Listing the folder", folder);
  return names;
}

std::string PosixFileSystem::readFile(const std::filesystem::path& path) {
  // O_NOFOLLOW makes a symbolic link at the path fail to open instead of being read through.
  Descriptor fd(
      retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); }));
  if (fd.get() < 0) fail("Opening", path);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) fail("Reading the attributes of", path);
  // The check is on the opened descriptor, so it concerns the very file that is read; a folder or
  // a device gives EINVAL.
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    fail("Reading", path);
  }
  std::string data;
  // The buffer starts at the reported size, so even an unchanged file needs one growth to see the
  // end: a 10-byte file fills 10, grows to 4106, the next read returns 0, and it is trimmed back
  // to 10.
  data.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  for (;;) {
    if (filled == data.size()) data.resize(data.size() + 4096);  // the file grew meanwhile
    const ssize_t n = ::read(fd.get(), data.data() + filled, data.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("Reading", path);
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  data.resize(filled);
  return data;
}

// O_EXCL makes creation fail when anything, even a dangling link, is already at the path.
void PosixFileSystem::createFile(const std::filesystem::path& path, std::string_view data,
                                 unsigned permissions, WriteDurability durability) {
  Descriptor fd(retryOnInterrupt([&] {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(permissions));
  }));
  if (fd.get() < 0) fail("Creating", path);
  auto failAndRemove = [&](std::string_view operation) {
    const int error = errno;
    fd.close();
    ::unlink(path.c_str());
    errno = error;
    fail(operation, path);
  };
  // The umask must not widen or narrow what was asked for.
  if (::fchmod(fd.get(), static_cast<mode_t>(permissions)) != 0)
    failAndRemove("Setting permissions of");
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd.get(), data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failAndRemove("Writing");
    written += static_cast<std::size_t>(n);
  }
  // fsync happens before close, so a durable file's data is on disk before the caller goes on.
  if (durability == WriteDurability::durable && ::fsync(fd.get()) != 0) failAndRemove("Flushing");
  if (fd.close() != 0) failAndRemove("Closing");
}

void PosixFileSystem::moveReplacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to, WriteDurability durability) {
  // After a successful exchange, `from` names the old content, which is then removed.
  if (durability == WriteDurability::atomicOnly && swapped(from, to)) {
    if (::unlink(from.c_str()) != 0) fail("Removing", from);  // now the replaced file
    return;
  }
  // rename replaces the target in one step too; this path serves durable writes and an atomicOnly
  // write whose exchange failed.
  if (::rename(from.c_str(), to.c_str()) != 0) fail("Moving a file over", to);
  // The folder is flushed so that the new name itself survives a power loss.
  if (durability == WriteDurability::durable) syncFolder(to.parent_path());
}

void PosixFileSystem::remove(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) fail("Removing", path);
}

void PosixFileSystem::setPermissions(const std::filesystem::path& path, unsigned permissions) {
  if (::chmod(path.c_str(), static_cast<mode_t>(permissions)) != 0)
    fail("Setting permissions of", path);
}

// Each prefix is made in turn: "a/b/c" tries "a", "a/b", then "a/b/c". EEXIST is ignored at every
// step, so folders already there pass.
void PosixFileSystem::createDirectories(const std::filesystem::path& folder, unsigned permissions) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), static_cast<mode_t>(permissions)) != 0 && errno != EEXIST) {
      fail("Creating the folder", partial);
    }
  }
  struct stat info {};
  // The final stat makes the call fail, with its errno, when nothing can be reached at the path
  // after all.
  if (::stat(folder.c_str(), &info) != 0) fail("Creating the folder", folder);
}

}  // namespace stowmere

/*
 * Wraps a PosixFileSystem, passing each call on to it after counting the call and possibly raising
 * an injected error. Reads go through enter only. Calls that change the disk go through
 * enterChange, which also counts changes and can stop the process at a chosen change or fail it.
 * Once stopped, every later call raises SimulatedCrash before it reaches the disk.
 */
#include "support/faulty_file_system.h"

#include "model/errors.h"

namespace stowmere::testing {

// Replaces any earlier fault for this operation, so counts and skips do not add up.
void FaultyFileSystem::failNext(Operation operation, int count, int errorNumber, int skip) {
  faults_[operation] = Fault{skip, count, errorNumber};
}

int FaultyFileSystem::callCount(Operation operation) const {
  const auto it = calls_.find(operation);
  return it == calls_.end() ? 0 : it->second;
}

// Relative to changes so far: after 3 changes, crashAtChange(2) stops the process at the 5th.
void FaultyFileSystem::crashAtChange(int change) { crashAt_ = changes_ + change; }

void FaultyFileSystem::failChange(int change, int errorNumber) {
  failAt_ = changes_ + change;
  failErrorNumber_ = errorNumber;
}

bool FaultyFileSystem::enterChange(Operation operation, const std::filesystem::path& path) {
  if (crashed_) throw SimulatedCrash();
  // enter runs before the change is counted, so a failNext fault throws without counting the
  // change.
  enter(operation, path);
  ++changes_;
  // When one change is both the crash and the failure point, the crash wins.
  if (changes_ == crashAt_) {
    crashed_ = true;
    return false;
  }
  if (changes_ == failAt_)
    throw SystemError::fromErrno(failErrorNumber_, "Injected failure on", path.string());
  return true;
}

void FaultyFileSystem::enter(Operation operation, const std::filesystem::path& path) {
  if (crashed_) throw SimulatedCrash();
  ++calls_[operation];
  auto it = faults_.find(operation);
  if (it == faults_.end()) return;
  Fault& fault = it->second;
  // Skips are used up before failures: with skip 1 and count 2, call 1 passes, calls 2 and 3
  // throw, and call 4 passes.
  if (fault.skip > 0) {
    --fault.skip;
    return;
  }
  if (fault.count > 0) {
    --fault.count;
    throw SystemError::fromErrno(fault.errorNumber, "Injected failure on", path.string());
  }
}

FileStatus FaultyFileSystem::status(const std::filesystem::path& path) {
  enter(Operation::status, path);
  return real_.status(path);
}
std::vector<std::string> FaultyFileSystem::listDirectory(const std::filesystem::path& folder) {
  enter(Operation::listDirectory, folder);
  return real_.listDirectory(folder);
}
std::string FaultyFileSystem::readFile(const std::filesystem::path& path) {
  enter(Operation::readFile, path);
  // Checked after enter, so the call is counted and failNext faults apply first.
  if (const auto denied = unreadable_.find(path); denied != unreadable_.end()) {
    throw SystemError::fromErrno(denied->second, "Opening", path.string());
  }
  return real_.readFile(path);
}
void FaultyFileSystem::createFile(const std::filesystem::path& path, std::string_view data,
                                  unsigned permissions, WriteDurability durability) {
  // Recorded before enterChange, so calls that fail or crash still appear.
  durabilities_.push_back(durability);
  if (!enterChange(Operation::createFile, path)) {
    // Integer halving: 9 bytes leave 4 on disk, and 1 byte leaves an empty file.
    real_.createFile(path, data.substr(0, data.size() / 2), permissions, durability);
    throw SimulatedCrash();
  }
  real_.createFile(path, data, permissions, durability);
}
void FaultyFileSystem::moveReplacing(const std::filesystem::path& from,
                                     const std::filesystem::path& to, WriteDurability durability) {
  durabilities_.push_back(durability);
  if (!enterChange(Operation::moveReplacing, to)) throw SimulatedCrash();
  real_.moveReplacing(from, to, durability);
}
void FaultyFileSystem::remove(const std::filesystem::path& path) {
  if (!enterChange(Operation::remove, path)) throw SimulatedCrash();
  real_.remove(path);
}
void FaultyFileSystem::setPermissions(const std::filesystem::path& path, unsigned permissions) {
  if (!enterChange(Operation::setPermissions, path)) throw SimulatedCrash();
  real_.setPermissions(path, permissions);
}
void FaultyFileSystem::createDirectories(const std::filesystem::path& folder,
                                         unsigned permissions) {
  if (!enterChange(Operation::createDirectories, folder)) throw SimulatedCrash();
  real_.createDirectories(folder, permissions);
}

}  // namespace stowmere::testing

#include "support/faulty_file_system.h"

#include "model/errors.h"

namespace stowmere::testing {

void FaultyFileSystem::failNext(Operation operation, int count, int errorNumber, int skip) {
  faults_[operation] = Fault{skip, count, errorNumber};
}

int FaultyFileSystem::callCount(Operation operation) const {
  const auto it = calls_.find(operation);
  return it == calls_.end() ? 0 : it->second;
}

void FaultyFileSystem::enter(Operation operation, const std::filesystem::path& path) {
  ++calls_[operation];
  auto it = faults_.find(operation);
  if (it == faults_.end()) return;
  Fault& fault = it->second;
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
  return real_.readFile(path);
}
void FaultyFileSystem::createFile(const std::filesystem::path& path, std::string_view data,
                                  unsigned permissions, WriteDurability durability) {
  durabilities_.push_back(durability);
  enter(Operation::createFile, path);
  real_.createFile(path, data, permissions, durability);
}
void FaultyFileSystem::moveReplacing(const std::filesystem::path& from,
                                     const std::filesystem::path& to, WriteDurability durability) {
  durabilities_.push_back(durability);
  enter(Operation::moveReplacing, to);
  real_.moveReplacing(from, to, durability);
}
void FaultyFileSystem::remove(const std::filesystem::path& path) {
  enter(Operation::remove, path);
  real_.remove(path);
}
void FaultyFileSystem::setPermissions(const std::filesystem::path& path, unsigned permissions) {
  enter(Operation::setPermissions, path);
  real_.setPermissions(path, permissions);
}
void FaultyFileSystem::createDirectories(const std::filesystem::path& folder,
                                         unsigned permissions) {
  enter(Operation::createDirectories, folder);
  real_.createDirectories(folder, permissions);
}

}  // namespace stowmere::testing

/*
 * Implements WorldFile's locked read-change-write transaction and the creation of new world files.
 * update holds PATH.lock for its whole run. It reuses the cached decoded world when the text read
 * matches, applies effects due by the clock before the change, and writes only when the encoded
 * text differs. create refuses any existing path, checking once before and once after taking the
 * lock.
 */
#include "windowsystem/sim/world_file.h"

#include <exception>

#include "model/localization.h"
#include "platform/atomic_write.h"
#include "windowsystem/sim/world_json.h"

namespace stowmere {
namespace {

constexpr unsigned worldFilePermissions = 0644;

std::filesystem::path lockPath(const std::filesystem::path& path) {
  return path.string() + ".lock";
}

// Atomic for every reader; not flushed to the disk (a simulation gains nothing from surviving a
// power loss, and the flushes would cost each change several milliseconds).
void writeAtomically(const std::filesystem::path& path, const std::string& text,
                     FileSystemAccessing& fileSystem) {
  // The temporary file sits hidden in the same directory, e.g. "/x/w.json" uses "/x/.w.json.tmp".
  const auto temporary = path.parent_path() / ("." + path.filename().string() + ".tmp");
  if (fileSystem.status(temporary).exists) fileSystem.remove(temporary);  // left by a crash
  writeFileAtomically(fileSystem, path, temporary, text, worldFilePermissions,
                      WriteDurability::atomicOnly);
}

}  // namespace

WorldFile::WorldFile(std::filesystem::path path, FileSystemAccessing& fileSystem,
                     FileLocking& locking, Clock& clock)
    : path_(std::move(path)), fileSystem_(fileSystem), locking_(locking), clock_(clock) {}

void WorldFile::update(const std::function<void(World&)>& change) {
  const auto status = fileSystem_.status(path_);
  // The check comes before locking, so no lock is taken for a missing file.
  if (!status.exists) {
    throw WorldError(
        localized("The simulated desktop “{}” doesn’t exist; “stowmere sim init {}” creates it.",
                  path_.string(), path_.string()));
  }
  const FileLock lock = locking_.lockExclusively(lockPath(path_));
  std::string text = fileSystem_.readFile(path_);
  // known_ is dropped before decoding, so a decoding failure leaves no cache paired with a stale
  // text.
  if (!known_ || known_->text != text) {
    known_.reset();
    World decoded;
    try {
      decoded = decodeWorld(text);
    } catch (const DecodingError& error) {
      throw WorldError(
          localized("“{}” is not a simulated desktop: {}.", path_.string(), error.detail()));
    }
    known_ = Known{std::move(text), std::move(decoded)};
  }
  // A copy is changed, so known_->world stays the base that the result is compared against.
  World world = known_->world;
  applyDueEffects(world, clock_.wallTime());
  std::exception_ptr failure;
  try {
    change(world);
  } catch (...) {
    failure = std::current_exception();
  }
  // What happened is kept even when the change failed (effects that landed, a used-up failure);
  // an unchanged world is not written at all.
  if (world != known_->world) {
    std::string updated = encodeWorld(world);
    // A world that differs but encodes to the same text writes nothing and keeps the earlier
    // known_.
    if (updated != known_->text) {
      writeAtomically(path_, updated, fileSystem_);
      known_ = Known{std::move(updated), inStoredPrecision(std::move(world))};
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void WorldFile::create(const std::filesystem::path& path, const World& world,
                       FileSystemAccessing& fileSystem, FileLocking& locking) {
  if (fileSystem.status(path).exists) {
    throw WorldError(localized(
        "“{}” already exists; a simulated desktop is never written over an existing file.",
        path.string()));
  }
  const FileLock lock = locking.lockExclusively(lockPath(path));
  // Checked again under the lock, because another process may have created the file between the
  // first check and the lock.
  if (fileSystem.status(path).exists) {
    throw WorldError(localized(
        "“{}” already exists; a simulated desktop is never written over an existing file.",
        path.string()));
  }
  writeAtomically(path, encodeWorld(world), fileSystem);
}

}  // namespace stowmere

#include "storage/profile_store.h"

#include <algorithm>
#include <cerrno>

#include "model/errors.h"
#include "model/profile_json.h"
#include "model/profile_name.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLockName = ".profile-store.lock";
constexpr std::string_view kJournalName = ".profile-changes.json";
constexpr std::string_view kTemporaryPrefix = "profile-write";
constexpr std::string_view kCurrentPrefix = "profile-";

FolderChangeFiles changeFiles() {
  return {std::string(kJournalName), std::string(kTemporaryPrefix)};
}

bool isHidden(std::string_view fileName) { return !fileName.empty() && fileName.front() == '.'; }

bool hasJsonExtension(std::string_view fileName) {
  // Exactly "json", case-sensitive; a bare ".json" is a hidden file with no extension.
  return fileName.size() > 5 && fileName.ends_with(".json");
}

std::string lowerHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

// The name a current version's file name was derived from, when it is one ("profile-<hex>.json").
std::optional<std::string> nameOfFileName(std::string_view fileName) {
  if (!fileName.starts_with(kCurrentPrefix) || !hasJsonExtension(fileName)) return std::nullopt;
  const std::string_view hex =
      fileName.substr(kCurrentPrefix.size(), fileName.size() - kCurrentPrefix.size() - 5);
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  std::string name;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int byte = 0;
    for (const char c : hex.substr(i, 2)) {
      if (c >= '0' && c <= '9') {
        byte = byte * 16 + (c - '0');
      } else if (c >= 'a' && c <= 'f') {
        byte = byte * 16 + (c - 'a' + 10);
      } else {
        return std::nullopt;
      }
    }
    name.push_back(static_cast<char>(byte));
  }
  return name;
}

// The folder a path names, spelled so that looking at it does not follow a link: "Profiles/" and
// "Profiles/." name the item "Profiles" but make the system look through it when it is a link.
fs::path folderItself(const fs::path& path) {
  std::string text = path.string();
  for (;;) {
    if (text.size() > 1 && text.ends_with('/')) {
      text.pop_back();
    } else if (text.size() > 2 && text.ends_with("/.")) {
      text.resize(text.size() - 2);
    } else {
      break;
    }
  }
  return text;
}

// A failure that only means this process may not write here.
bool deniedWriting(int errorNumber) {
  return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS;
}

[[noreturn]] void unsafeFile(const fs::path& path, ProfileStoreSecurityError::Cause cause =
                                                       ProfileStoreSecurityError::Cause::unsafe) {
  throw ProfileStoreSecurityError(ProfileStoreSecurityError::Case::unsafeProfileFile, path.string(),
                                  cause);
}

std::string fileNameOf(const fs::path& path) { return path.filename().string(); }

}  // namespace

ProfileStore::ProfileStore(FileSystemAccessing& fileSystem, FileLocking& locking,
                           fs::path directory)
    : fileSystem_(fileSystem), locking_(locking), directory_(folderItself(directory)) {
  if (prepareStorageDirectory()) tidyUp();
}

fs::path ProfileStore::profileFileURL(std::string_view name) const {
  return directory_ / (std::string(kCurrentPrefix) + lowerHex(trimmedComposed(name)) + ".json");
}

fs::path ProfileStore::previousVersionFileURL(std::string_view name) const {
  return directory_ / (".previous-" + fileNameOf(profileFileURL(name)));
}

fs::path ProfileStore::lockFileURL() const { return directory_ / kLockName; }

fs::path ProfileStore::journalFileURL() const { return directory_ / kJournalName; }

bool ProfileStore::prepareStorageDirectory() {
  const FileStatus status = fileSystem_.status(directory_);
  if (status.exists && (!status.isDirectory || status.isSymbolicLink)) {
    throw ProfileStoreSecurityError(ProfileStoreSecurityError::Case::unsafeStorageLocation,
                                    directory_.string());
  }
  if (!status.exists) {
    fileSystem_.createDirectories(directory_, kFolderPermissions);
    fileSystem_.setPermissions(directory_, kFolderPermissions);  // whatever the umask made of it
    return true;
  }
  // What others may do is taken away, nothing is ever given: a folder its owner made read-only
  // stays so, and one others can't enter is left alone.
  if ((status.permissions & 077) != 0) {
    try {
      fileSystem_.setPermissions(directory_, status.permissions & kFolderPermissions);
    } catch (const SystemError& error) {
      // On a read-only disk nothing can be changed, and nothing will be written either.
      if (error.errorNumber() != EROFS) throw;
    }
  }
  return (status.permissions & 0200) != 0;
}

void ProfileStore::tidyUp() {
  std::optional<FileLock> lock;
  try {
    lock.emplace(locking_.lockExclusively(lockFileURL()));
  } catch (const SystemError& error) {
    if (deniedWriting(error.errorNumber())) return;  // nothing can have been written here either
    throw;
  }
  tidyUpLocked();
}

void ProfileStore::tidyUpLocked() {
  FolderChange::completePendingChange(fileSystem_, directory_, changeFiles());
  // Writers stage and set aside files only while they hold the lock, so with the lock held every
  // temporary file of ours is one a stopped writer left.
  for (const std::string& name : fileSystem_.listDirectory(directory_)) {
    if (!FolderChange::isTemporaryName(name, kTemporaryPrefix)) continue;
    try {
      const fs::path path = directory_ / name;
      if (fileSystem_.status(path).isRegularFile) fileSystem_.remove(path);
    } catch (const SystemError&) {
      // Left for the next start; a temporary file is never read.
    }
  }
}

std::optional<FileLock> ProfileStore::lockForReading() {
  const auto shared = [&]() -> std::optional<FileLock> {
    try {
      return locking_.lockShared(lockFileURL());
    } catch (const SystemError&) {
      // No lock file (no writer has been here) or none this process may open: there is no writer
      // to wait for.
      return std::nullopt;
    }
  };
  std::optional<FileLock> lock = shared();
  if (lock && fileSystem_.status(journalFileURL()).exists) {
    // A writer stopped part-way; where this process may, it completes or undoes that change
    // before reading.
    lock.reset();
    try {
      const FileLock writing = locking_.lockExclusively(lockFileURL());
      tidyUpLocked();
    } catch (const SystemError& error) {
      if (!deniedWriting(error.errorNumber())) throw;
    }
    lock = shared();
  }
  return lock;
}

FileLock ProfileStore::lockForWriting() {
  try {
    return locking_.lockExclusively(lockFileURL());
  } catch (const SystemError& error) {
    throw SystemError::fromErrno(error.errorNumber(), "Changing the layouts in",
                                 directory_.string());
  }
}

template <typename Change>
auto ProfileStore::changing(Change change) {
  const FileLock lock = lockForWriting();
  // A writer stopped part-way since this store started: its change is completed or undone first.
  if (fileSystem_.status(journalFileURL()).exists) tidyUpLocked();
  return change();
}

FolderChange ProfileStore::newChange() {
  return FolderChange(fileSystem_, directory_, changeFiles(), kFilePermissions);
}

bool ProfileStore::isSafeProfileFile(const fs::path& path) {
  try {
    const FileStatus status = fileSystem_.status(path);
    return status.exists && status.isRegularFile && !status.isSymbolicLink && status.size &&
           *status.size <= kMaximumFileSize;
  } catch (const SystemError&) {
    return false;
  }
}

StowmereProfile ProfileStore::readProfile(const fs::path& path) {
  const std::string data = fileSystem_.readFile(path);
  // The file may have grown since it was checked.
  if (data.size() > kMaximumFileSize) unsafeFile(path, ProfileStoreSecurityError::Cause::tooLarge);
  return decodeProfile(data);
}

std::string ProfileStore::encodeWithinLimit(const StowmereProfile& profile,
                                            const fs::path& path) const {
  std::string data = encodeProfile(profile);
  if (data.size() > kMaximumFileSize) unsafeFile(path, ProfileStoreSecurityError::Cause::tooLarge);
  return data;
}

std::vector<fs::path> ProfileStore::layoutFiles() {
  std::vector<fs::path> files;
  for (const std::string& fileName : fileSystem_.listDirectory(directory_)) {
    if (isHidden(fileName) || !hasJsonExtension(fileName)) continue;
    const fs::path path = directory_ / fileName;
    if (isSafeProfileFile(path)) files.push_back(path);
  }
  return files;
}

std::optional<ProfileStore::Located> ProfileStore::locate(const std::string& normalizedName) {
  const fs::path derived = profileFileURL(normalizedName);
  if (isSafeProfileFile(derived)) {
    try {
      StowmereProfile profile = readProfile(derived);
      if (trimmedComposed(profile.name) == normalizedName) return Located{derived, profile, {}};
    } catch (const Failure&) {
      // The file at the name's own place: whoever needs its content learns why it can't be read.
      return Located{derived, std::nullopt, std::current_exception()};
    }
  }
  for (const fs::path& candidate : layoutFiles()) {
    if (candidate == derived) continue;
    try {
      StowmereProfile profile = readProfile(candidate);
      if (trimmedComposed(profile.name) == normalizedName) return Located{candidate, profile, {}};
    } catch (const Failure&) {
      // Unreadable files are passed over while searching.
    }
  }
  return std::nullopt;
}

ProfileStore::Stored ProfileStore::loadStored(const std::string& callerName,
                                              const std::string& normalizedName) {
  auto located = locate(normalizedName);
  if (!located) throw StowmereError::profileNotFound(callerName);
  if (located->failure) std::rethrow_exception(located->failure);
  return {std::move(located->path), std::move(*located->profile)};
}

std::optional<StowmereProfile> ProfileStore::previousUnlocked(const std::string& normalizedName) {
  const fs::path path = previousVersionFileURL(normalizedName);
  if (!fileSystem_.status(path).exists) return std::nullopt;
  if (!isSafeProfileFile(path)) unsafeFile(path);
  StowmereProfile previous = readProfile(path);
  // A previous version must belong to this layout, whatever put it there.
  if (trimmedComposed(previous.name) != normalizedName) unsafeFile(path);
  return previous;
}

void ProfileStore::claimTarget(const fs::path& target, const fs::path& stored,
                               const std::string& name) {
  if (target == stored || !fileSystem_.status(target).exists) return;
  if (!isSafeProfileFile(target)) unsafeFile(target);
  readProfile(target);  // a file that isn't a layout says so
  throw StowmereError::profileAlreadyExists(name);
}

ProfileListing ProfileStore::listUnlocked() {
  ProfileListing listing;
  for (const fs::path& path : layoutFiles()) {
    try {
      listing.profiles.push_back(readProfile(path));
    } catch (const SystemError& error) {
      if (error.errorNumber() == ENOENT) continue;  // removed since it was listed
      // There, but this process may not read it (or the disk fails): said, not hidden.
      listing.unreadable.push_back(
          {path, nameOfFileName(fileNameOf(path)), error.errorDescription()});
    } catch (const DecodingError&) {
      // Not a layout.
    } catch (const ProfileStoreSecurityError&) {
      // Grew past the limit since it was checked.
    }
  }
  std::stable_sort(listing.profiles.begin(), listing.profiles.end(),
                   [](const auto& a, const auto& b) { return a.capturedAt > b.capturedAt; });
  return listing;
}

ProfileListing ProfileStore::listProfiles() {
  const auto lock = lockForReading();
  return listUnlocked();
}

StowmereProfile ProfileStore::loadProfile(std::string_view name) {
  const auto lock = lockForReading();
  const std::string wanted = trimmedComposed(name);
  return loadStored(std::string(name), wanted).profile;
}

std::optional<StowmereProfile> ProfileStore::loadPreviousVersion(const StowmereProfile& profile) {
  const std::string normalized = normalizedProfileName(profile.name);
  const auto lock = lockForReading();
  return previousUnlocked(normalized);
}

void ProfileStore::saveUnlocked(const StowmereProfile& profile, std::string_view data,
                                bool refuseExisting) {
  const fs::path target = profileFileURL(profile.name);
  const auto old = locate(profile.name);
  if (old && old->failure) std::rethrow_exception(old->failure);
  if (old && refuseExisting) throw StowmereError::profileAlreadyExists(profile.name);
  claimTarget(target, old ? old->path : fs::path(), profile.name);

  FolderChange change = newChange();
  change.write(fileNameOf(target), data);
  if (old && old->path != target) change.remove(fileNameOf(old->path));
  // A previous version whose layout is gone (put there by hand, or left by an older version of
  // this program) is not the history of a new layout of its name.
  if (!old) change.remove(fileNameOf(previousVersionFileURL(profile.name)));
  change.run();
}

void ProfileStore::save(const StowmereProfile& profile) {
  StowmereProfile copy = profile;
  copy.name = normalizedProfileName(profile.name);
  // A layout too large to be read back would be saved only to vanish from the list.
  const std::string data = encodeWithinLimit(copy, profileFileURL(copy.name));
  changing([&] { saveUnlocked(copy, data, false); });
}

void ProfileStore::saveNew(const StowmereProfile& profile) {
  StowmereProfile copy = profile;
  copy.name = normalizedProfileName(profile.name);
  const std::string data = encodeWithinLimit(copy, profileFileURL(copy.name));
  // Checked under the lock: two processes saving one new name can't both succeed.
  changing([&] { saveUnlocked(copy, data, true); });
}

void ProfileStore::clearOtherAutomaticLayouts(FolderChange& change, const StowmereProfile& kept) {
  const std::string signature = kept.displaySignature();
  for (const fs::path& path : layoutFiles()) {
    StowmereProfile other;
    try {
      other = readProfile(path);
    } catch (const Failure&) {
      continue;  // not a layout, or one that can't be read: it is not listed either
    }
    if (trimmedComposed(other.name) == kept.name || !other.autoRestoreEnabled ||
        other.displaySignature() != signature) {
      continue;
    }
    other.autoRestoreEnabled = false;
    change.write(fileNameOf(path), encodeWithinLimit(other, path));
  }
}

StowmereProfile ProfileStore::replace(const StowmereProfile& profile) {
  StowmereProfile result = profile;
  result.name = normalizedProfileName(profile.name);
  const fs::path target = profileFileURL(result.name);
  return changing([&] {
    const Stored stored = loadStored(profile.name, result.name);
    claimTarget(target, stored.path, result.name);
    const fs::path previous = previousVersionFileURL(result.name);
    if (fileSystem_.status(previous).exists && !isSafeProfileFile(previous)) unsafeFile(previous);
    // The mark is the one on disk: whoever holds `profile` may have read it before someone else
    // changed it. A layout without displays can't be applied automatically.
    result.autoRestoreEnabled = stored.profile.autoRestoreEnabled && !result.displayLayouts.empty();

    FolderChange change = newChange();
    // The stored file itself becomes the previous version, as it is: nothing is re-encoded, so a
    // file another tool wrote compactly can't grow past the limit on the way.
    change.move(fileNameOf(stored.path), fileNameOf(previous));
    change.write(fileNameOf(target), encodeWithinLimit(result, target));
    if (result.autoRestoreEnabled) clearOtherAutomaticLayouts(change, result);
    change.run();
    return result;
  });
}

void ProfileStore::setAutoRestoreEnabled(const StowmereProfile& profile, bool enabled) {
  const std::string normalized = normalizedProfileName(profile.name);
  changing([&] {
    StowmereProfile stored;
    fs::path storedPath;
    {
      Stored found = loadStored(profile.name, normalized);
      stored = std::move(found.profile);
      storedPath = std::move(found.path);
    }
    if (enabled && stored.displayLayouts.empty()) {
      throw StowmereError::of(StowmereError::Case::profileRequiresUpdateForAutomation);
    }
    const fs::path target = profileFileURL(normalized);
    claimTarget(target, storedPath, normalized);
    stored.name = normalized;
    stored.autoRestoreEnabled = enabled;

    FolderChange change = newChange();
    change.write(fileNameOf(target), encodeWithinLimit(stored, target));
    if (storedPath != target) change.remove(fileNameOf(storedPath));
    if (enabled) clearOtherAutomaticLayouts(change, stored);
    change.run();
  });
}

StowmereProfile ProfileStore::restorePreviousVersion(const StowmereProfile& profile) {
  const std::string normalized = normalizedProfileName(profile.name);
  return changing([&] {
    const Stored stored = loadStored(profile.name, normalized);
    auto previous = previousUnlocked(normalized);
    if (!previous) throw StowmereError::profileNotFound(profile.name);
    const fs::path target = profileFileURL(normalized);
    claimTarget(target, stored.path, normalized);

    StowmereProfile result = std::move(*previous);
    result.name = normalized;
    // Automatic apply stays on only while it still describes the same displays.
    result.autoRestoreEnabled = stored.profile.autoRestoreEnabled &&
                                result.displaySignature() == stored.profile.displaySignature();

    FolderChange change = newChange();
    change.move(fileNameOf(stored.path), fileNameOf(previousVersionFileURL(normalized)));
    change.write(fileNameOf(target), encodeWithinLimit(result, target));
    change.run();
    return result;
  });
}

void ProfileStore::rename(const StowmereProfile& profile, std::string_view newName) {
  const std::string normalized = normalizedProfileName(newName);
  const std::string oldName = normalizedProfileName(profile.name);
  changing([&] {
    const Stored stored = loadStored(profile.name, oldName);
    if (const auto holder = locate(normalized); holder && holder->path != stored.path) {
      if (holder->failure) std::rethrow_exception(holder->failure);
      throw StowmereError::profileAlreadyExists(normalized);
    }
    const fs::path target = profileFileURL(normalized);
    claimTarget(target, stored.path, normalized);
    const fs::path oldPrevious = previousVersionFileURL(oldName);
    const fs::path newPrevious = previousVersionFileURL(normalized);
    auto previous = previousUnlocked(oldName);

    // The layout as stored, not as the caller last saw it.
    StowmereProfile renamed = stored.profile;
    renamed.name = normalized;

    FolderChange change = newChange();
    change.remove(fileNameOf(stored.path));
    change.remove(fileNameOf(oldPrevious));
    change.write(fileNameOf(target), encodeWithinLimit(renamed, target));
    if (previous) {
      previous->name = normalized;
      // Named after the file the user has: the one that can't be carried over.
      change.write(fileNameOf(newPrevious), encodeWithinLimit(*previous, oldPrevious));
    } else {
      // A previous version under the new name, whose layout is gone, isn't this layout's.
      change.remove(fileNameOf(newPrevious));
    }
    change.run();
  });
}

void ProfileStore::deleteProfile(const StowmereProfile& profile) {
  const std::string normalized = normalizedProfileName(profile.name);
  changing([&] {
    // A file at the name's own place that can't be read can still be deleted.
    const auto located = locate(normalized);
    if (!located) throw StowmereError::profileNotFound(profile.name);
    FolderChange change = newChange();
    change.remove(fileNameOf(located->path));
    change.remove(fileNameOf(previousVersionFileURL(normalized)));
    change.run();
  });
}

}  // namespace stowmere

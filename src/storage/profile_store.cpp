#include "storage/profile_store.h"

#include <algorithm>

#include "model/errors.h"
#include "model/profile_json.h"
#include "model/profile_name.h"
#include "platform/atomic_write.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;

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

[[noreturn]] void unsafeFile() {
  throw ProfileStoreSecurityError(ProfileStoreSecurityError::Case::unsafeProfileFile);
}

}  // namespace

ProfileStore::ProfileStore(FileSystemAccessing& fileSystem, fs::path directory)
    : fileSystem_(fileSystem), directory_(folderItself(directory)) {
  prepareStorageDirectory();
}

fs::path ProfileStore::profileFileURL(std::string_view name) const {
  return directory_ / ("profile-" + lowerHex(trimmedComposed(name)) + ".json");
}

fs::path ProfileStore::previousVersionFileURL(std::string_view name) const {
  return directory_ / (".previous-" + profileFileURL(name).filename().string());
}

void ProfileStore::prepareStorageDirectory() {
  const FileStatus status = fileSystem_.status(directory_);
  if (status.exists && (!status.isDirectory || status.isSymbolicLink)) {
    throw ProfileStoreSecurityError(ProfileStoreSecurityError::Case::unsafeStorageLocation);
  }
  if (!status.exists) fileSystem_.createDirectories(directory_, kFolderPermissions);
  fileSystem_.setPermissions(directory_, kFolderPermissions);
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
  if (data.size() > kMaximumFileSize) unsafeFile();
  return decodeProfile(data);
}

std::string ProfileStore::encodeWithinLimit(const StowmereProfile& profile) const {
  std::string data = encodeProfile(profile);
  if (data.size() > kMaximumFileSize) unsafeFile();
  return data;
}

void ProfileStore::writeAtomically(std::string_view data, const fs::path& path) {
  if (fileSystem_.status(path).exists && !isSafeProfileFile(path)) unsafeFile();

  // A temporary file that can't be created is reported as a file that couldn't be saved.
  std::optional<StagedFile> staged;
  try {
    staged.emplace(fileSystem_, uniqueTemporaryPath(path, "profile-write"), data, kFilePermissions,
                   WriteDurability::durable);
  } catch (const Failure& error) {
    throw FileWriteError(error.what());
  }
  staged->replace(path);
  fileSystem_.setPermissions(path, kFilePermissions);
}

std::optional<fs::path> ProfileStore::locateProfileFile(std::string_view name) {
  const std::string normalized = normalizedProfileName(name);
  const fs::path derived = profileFileURL(normalized);
  if (isSafeProfileFile(derived)) return derived;

  for (const std::string& fileName : fileSystem_.listDirectory(directory_)) {
    if (isHidden(fileName) || !hasJsonExtension(fileName)) continue;
    const fs::path candidate = directory_ / fileName;
    if (!isSafeProfileFile(candidate)) continue;
    try {
      if (trimmedComposed(readProfile(candidate).name) == normalized) return candidate;
    } catch (const Failure&) {
      // Unreadable files are passed over while searching.
    }
  }
  return std::nullopt;
}

void ProfileStore::removeQuietly(const fs::path& path) {
  try {
    fileSystem_.remove(path);
  } catch (const Failure&) {
    // The failure that stopped the operation is the one reported.
  }
}

void ProfileStore::removePreviousVersion(std::string_view name) {
  const fs::path previous = previousVersionFileURL(name);
  if (fileSystem_.status(previous).exists) fileSystem_.remove(previous);
}

ProfileStore::Stored ProfileStore::loadStored(const StowmereProfile& profile) {
  auto path = locateProfileFile(profile.name);
  if (!path) throw StowmereError::profileNotFound(profile.name);
  if (!isSafeProfileFile(*path)) unsafeFile();
  StowmereProfile stored = readProfile(*path);
  return {std::move(*path), std::move(stored)};
}

std::vector<StowmereProfile> ProfileStore::loadProfiles() {
  std::vector<StowmereProfile> profiles;
  for (const std::string& fileName : fileSystem_.listDirectory(directory_)) {
    if (isHidden(fileName) || !hasJsonExtension(fileName)) continue;
    const fs::path path = directory_ / fileName;
    if (!isSafeProfileFile(path)) continue;
    try {
      profiles.push_back(readProfile(path));
    } catch (const SystemError&) {
      // Removed or made unreadable since it was listed.
    } catch (const DecodingError&) {
      // Not a layout.
    } catch (const ProfileStoreSecurityError&) {
      // Grew past the limit since it was checked.
    }
  }
  std::stable_sort(profiles.begin(), profiles.end(),
                   [](const auto& a, const auto& b) { return a.capturedAt > b.capturedAt; });
  return profiles;
}

std::optional<StowmereProfile> ProfileStore::loadPreviousVersion(const StowmereProfile& profile) {
  const std::string normalized = normalizedProfileName(profile.name);
  const fs::path path = previousVersionFileURL(normalized);
  if (!fileSystem_.status(path).exists) return std::nullopt;
  if (!isSafeProfileFile(path)) unsafeFile();
  StowmereProfile previous = readProfile(path);
  // A previous version must belong to this layout, whatever put it there.
  if (trimmedComposed(previous.name) != normalized) unsafeFile();
  return previous;
}

void ProfileStore::save(const StowmereProfile& profile) {
  StowmereProfile copy = profile;
  copy.name = normalizedProfileName(profile.name);
  // A layout too large to be read back would be saved only to vanish from the list.
  const std::string data = encodeWithinLimit(copy);
  saveNormalized(copy, data);
}

void ProfileStore::saveNormalized(const StowmereProfile& profile, std::string_view data,
                                  const StowmereProfile* atTarget) {
  const fs::path target = profileFileURL(profile.name);
  if (fileSystem_.status(target).exists) {
    if (!isSafeProfileFile(target)) unsafeFile();
    const std::string holder = atTarget != nullptr ? atTarget->name : readProfile(target).name;
    if (trimmedComposed(holder) != profile.name) {
      throw StowmereError::profileAlreadyExists(profile.name);
    }
  }
  const auto old = locateProfileFile(profile.name);
  writeAtomically(data, target);
  if (old && *old != target) fileSystem_.remove(*old);
}

void ProfileStore::replace(const StowmereProfile& profile) {
  StowmereProfile copy = profile;
  copy.name = normalizedProfileName(profile.name);
  const std::string data = encodeWithinLimit(copy);
  const Stored stored = loadStored(profile);
  // Re-encoded (pretty printed), a compact file may outgrow the limit; the replacement is refused
  // before anything is written rather than keep a previous version that could never be read.
  writeAtomically(encodeWithinLimit(stored.profile), previousVersionFileURL(stored.profile.name));
  // The stored layout was just read from its file; when that is the target, it isn't read again.
  const bool storedAtTarget = stored.path == profileFileURL(copy.name);
  saveNormalized(copy, data, storedAtTarget ? &stored.profile : nullptr);
}

void ProfileStore::setAutoRestoreEnabled(const StowmereProfile& profile, bool enabled) {
  StowmereProfile stored = loadStored(profile).profile;
  if (enabled) {
    if (stored.displayLayouts.empty()) {
      throw StowmereError::of(StowmereError::Case::profileRequiresUpdateForAutomation);
    }
    const std::string signature = stored.displaySignature();
    for (StowmereProfile other : loadProfiles()) {
      if (trimmedComposed(other.name) != trimmedComposed(stored.name) && other.autoRestoreEnabled &&
          other.displaySignature() == signature) {
        other.autoRestoreEnabled = false;
        save(other);
      }
    }
  }
  stored.autoRestoreEnabled = enabled;
  save(stored);
}

StowmereProfile ProfileStore::restorePreviousVersion(const StowmereProfile& profile) {
  const StowmereProfile stored = loadStored(profile).profile;
  auto previous = loadPreviousVersion(stored);
  if (!previous) throw StowmereError::profileNotFound(profile.name);
  // Automatic apply stays on only while it still describes the same displays.
  previous->autoRestoreEnabled =
      stored.autoRestoreEnabled && previous->displaySignature() == stored.displaySignature();
  replace(*previous);
  return *previous;
}

void ProfileStore::rename(const StowmereProfile& profile, std::string_view newName) {
  const std::string normalized = normalizedProfileName(newName);
  const auto old = locateProfileFile(profile.name);
  if (!old) throw StowmereError::profileNotFound(profile.name);
  if (const auto holder = locateProfileFile(normalized); holder && *holder != *old) {
    throw StowmereError::profileAlreadyExists(normalized);
  }
  StowmereProfile renamed = profile;
  renamed.name = normalized;
  // Both versions are encoded, and checked against the limit, before either is written.
  const std::string data = encodeWithinLimit(renamed);
  const fs::path target = profileFileURL(normalized);
  const fs::path previousTarget = previousVersionFileURL(normalized);
  bool wrotePrevious = false;
  if (auto previous = loadPreviousVersion(profile)) {
    previous->name = normalized;
    writeAtomically(encodeWithinLimit(*previous), previousTarget);
    wrotePrevious = true;
  }
  try {
    writeAtomically(data, target);
  } catch (const Failure&) {
    // The layout keeps its old name. A previous version left under the new one would pass for
    // the history of the next layout of that name; under its own name it stays.
    if (wrotePrevious && previousTarget != previousVersionFileURL(profile.name)) {
      removeQuietly(previousTarget);
    }
    throw;
  }
  if (*old != target) {
    fileSystem_.remove(*old);
    removePreviousVersion(profile.name);
  }
}

void ProfileStore::deleteProfile(const StowmereProfile& profile) {
  const auto path = locateProfileFile(profile.name);
  if (!path) throw StowmereError::profileNotFound(profile.name);
  removePreviousVersion(profile.name);
  fileSystem_.remove(*path);
}

}  // namespace stowmere

#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_locking.h"
#include "platform/file_system.h"
#include "storage/folder_change.h"
#include "storage/profile_storing.h"

namespace stowmere {

// Layouts as one JSON file each in a private folder:
//   profile-<hex of the UTF-8 name>.json          the current version
//   .previous-profile-<hex>.json                  the version it replaced
//   .profile-write-<UUID>.tmp                     a file being written, or set aside by a change
//   .profile-changes.json                         the journal of a change of several files
//   .profile-store.lock                           the lock writers (and readers) take
// The name inside a file is authoritative: a layout whose file has another name is still found by
// its content, and moves to its derived name when next saved.
//
// Every change is one `FolderChange` (folder_change.h): a layout and its previous version, a
// renamed layout and its old name, the layouts whose automatic mark an operation clears, all
// change together or not at all. Writers take the folder's lock exclusively, complete or undo a
// change a stopped writer left, and read what they change from the disk under the lock. Readers
// share the lock, so that they never see a change half made; where there is no lock file they
// can open (a folder they may not write to) they read without it.
class ProfileStore final : public ProfileStoring {
 public:
  static constexpr std::uint64_t kMaximumFileSize = 5 * 1024 * 1024;
  static constexpr unsigned kFolderPermissions = 0700;
  static constexpr unsigned kFilePermissions = 0600;

  // Prepares the folder: creates it (0700), or checks that it is a real folder and not a link and
  // takes from it what others may do (a folder its owner made stricter, 0500, stays so). Where
  // its owner may write in it, completes or undoes the change of a writer that stopped part-way
  // and removes the temporary files of writes that never finished.
  ProfileStore(FileSystemAccessing& fileSystem, FileLocking& locking,
               std::filesystem::path directory);

  const std::filesystem::path& directory() const { return directory_; }

  ProfileListing listProfiles() override;
  StowmereProfile loadProfile(std::string_view name) override;
  std::optional<StowmereProfile> loadPreviousVersion(const StowmereProfile& profile) override;
  void save(const StowmereProfile& profile) override;
  void saveNew(const StowmereProfile& profile) override;
  StowmereProfile replace(const StowmereProfile& profile) override;
  void setAutoRestoreEnabled(const StowmereProfile& profile, bool enabled) override;
  StowmereProfile restorePreviousVersion(const StowmereProfile& profile) override;
  void rename(const StowmereProfile& profile, std::string_view newName) override;
  void deleteProfile(const StowmereProfile& profile) override;

  // Where a name's current and previous versions live (the name trimmed and composed, not
  // validated).
  std::filesystem::path profileFileURL(std::string_view name) const;
  std::filesystem::path previousVersionFileURL(std::string_view name) const;
  std::filesystem::path lockFileURL() const;
  std::filesystem::path journalFileURL() const;

 private:
  // A stored layout's file and what it holds; a file at the name's own place that can't be read
  // is found too, with the failure that keeps it from being read.
  struct Located {
    std::filesystem::path path;
    std::optional<StowmereProfile> profile;
    std::exception_ptr failure;
  };
  struct Stored {
    std::filesystem::path path;
    StowmereProfile profile;
  };

  // True when its owner may write in it.
  bool prepareStorageDirectory();
  // Completes or undoes a change a stopped writer left, then removes stale temporary files;
  // under the exclusive lock.
  void tidyUp();
  void tidyUpLocked();
  std::optional<FileLock> lockForReading();
  FileLock lockForWriting();
  template <typename Change>
  auto changing(Change change);

  bool isSafeProfileFile(const std::filesystem::path& path);
  StowmereProfile readProfile(const std::filesystem::path& path);
  // Encodes a layout for `path`, refusing one too large to be read back.
  std::string encodeWithinLimit(const StowmereProfile& profile,
                                const std::filesystem::path& path) const;
  // The layout files the folder lists that are safe to read, in the folder's order.
  std::vector<std::filesystem::path> layoutFiles();
  ProfileListing listUnlocked();
  std::optional<Located> locate(const std::string& normalizedName);
  // The stored layout, or profileNotFound with the caller's name; unreadable: its failure.
  Stored loadStored(const std::string& callerName, const std::string& normalizedName);
  std::optional<StowmereProfile> previousUnlocked(const std::string& normalizedName);
  // `target` is to receive the layout `name`, now at `stored`: anything else there is refused.
  void claimTarget(const std::filesystem::path& target, const std::filesystem::path& stored,
                   const std::string& name);
  // Adds to `change` clearing the automatic mark of every other layout of `kept`'s display set.
  void clearOtherAutomaticLayouts(FolderChange& change, const StowmereProfile& kept);
  FolderChange newChange();
  void saveUnlocked(const StowmereProfile& profile, std::string_view data, bool refuseExisting);

  FileSystemAccessing& fileSystem_;
  FileLocking& locking_;
  std::filesystem::path directory_;
};

}  // namespace stowmere

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "storage/profile_storing.h"

namespace stowmere {

// Layouts as one JSON file each in a private folder:
//   profile-<hex of the UTF-8 name>.json          the current version
//   .previous-profile-<hex>.json                  the version it replaced
//   .profile-write-<UUID>.tmp                     a file being written
// The name inside a file is authoritative: a layout whose file has another name is still found by
// its content, and moves to its derived name when next saved. Files are never half-written: each
// write goes to a flushed temporary file that is then renamed over its target.
class ProfileStore final : public ProfileStoring {
 public:
  static constexpr std::uint64_t kMaximumFileSize = 5 * 1024 * 1024;
  static constexpr unsigned kFolderPermissions = 0700;
  static constexpr unsigned kFilePermissions = 0600;

  // Prepares the folder: creates it (0700) or checks that it is a real folder and not a link.
  ProfileStore(FileSystemAccessing& fileSystem, std::filesystem::path directory);

  const std::filesystem::path& directory() const { return directory_; }

  std::vector<StowmereProfile> loadProfiles() override;
  std::optional<StowmereProfile> loadPreviousVersion(const StowmereProfile& profile) override;
  void save(const StowmereProfile& profile) override;
  void replace(const StowmereProfile& profile) override;
  void setAutoRestoreEnabled(const StowmereProfile& profile, bool enabled) override;
  StowmereProfile restorePreviousVersion(const StowmereProfile& profile) override;
  void rename(const StowmereProfile& profile, std::string_view newName) override;
  void deleteProfile(const StowmereProfile& profile) override;

  // Where a name's current and previous versions live (the name trimmed and composed, not
  // validated).
  std::filesystem::path profileFileURL(std::string_view name) const;
  std::filesystem::path previousVersionFileURL(std::string_view name) const;

 private:
  void prepareStorageDirectory();
  std::optional<std::filesystem::path> locateProfileFile(std::string_view name);
  bool isSafeProfileFile(const std::filesystem::path& path);
  void writeAtomically(std::string_view data, const std::filesystem::path& path);
  void removePreviousVersion(std::string_view name);
  // Best effort, while another failure is on its way out.
  void removeQuietly(const std::filesystem::path& path);
  // `save` of a layout whose name is already normalized, with its encoding at hand. `atTarget`:
  // the layout its target file holds, when the caller has just read it.
  void saveNormalized(const StowmereProfile& profile, std::string_view data,
                      const StowmereProfile* atTarget = nullptr);

  // The stored layout that `locateProfileFile` finds, or profileNotFound with the caller's name.
  struct Stored {
    std::filesystem::path path;
    StowmereProfile profile;
  };
  Stored loadStored(const StowmereProfile& profile);
  StowmereProfile readProfile(const std::filesystem::path& path);
  // Encodes a layout, refusing one too large to be read back.
  std::string encodeWithinLimit(const StowmereProfile& profile) const;

  FileSystemAccessing& fileSystem_;
  std::filesystem::path directory_;
};

}  // namespace stowmere

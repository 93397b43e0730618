#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/profile.h"

namespace stowmere {

// A layout file that is there but can't be read: its permissions, a failing disk.
struct UnreadableProfileFile {
  std::filesystem::path path;
  // The layout's name, when the file's name is the one derived from it.
  std::optional<std::string> name;
  // What keeps it from being read, naming the file ("Opening “…”: Permission denied").
  std::string reason;
  friend bool operator==(const UnreadableProfileFile&, const UnreadableProfileFile&) = default;
};

// What the layout folder holds: every layout that could be read, newest `capturedAt` first, and
// every layout file that couldn't be.
struct ProfileListing {
  std::vector<StowmereProfile> profiles;
  std::vector<UnreadableProfileFile> unreadable;
  friend bool operator==(const ProfileListing&, const ProfileListing&) = default;
};

// Keeps layouts, each with at most one previous version. Every operation may fail with
// StowmereError, ProfileStoreSecurityError, FileWriteError or a SystemError / DecodingError passed
// on.
//
// Every change is made as a whole or not at all, also when the process stops part-way, and is
// made on the layouts as they are stored at that moment: the layout an operation is given only
// names the stored one, whose content, previous version and automatic mark are read again under
// the store's lock (other processes may have changed them since it was read).
class ProfileStoring {
 public:
  virtual ~ProfileStoring() = default;

  virtual ProfileListing listProfiles() = 0;
  // The readable layouts of `listProfiles`.
  std::vector<StowmereProfile> loadProfiles() { return listProfiles().profiles; }
  // The stored layout of that name (trimmed and composed); profileNotFound with the name as given,
  // or the failure that keeps its file from being read, naming the file.
  virtual StowmereProfile loadProfile(std::string_view name) = 0;
  virtual std::optional<StowmereProfile> loadPreviousVersion(const StowmereProfile& profile) = 0;
  // Stores a layout under its normalized name, overwriting a layout of the same name (whose
  // previous version stays). A previous version left without its layout is not adopted.
  virtual void save(const StowmereProfile& profile) = 0;
  // Stores a new layout: profileAlreadyExists when a stored layout has its name. Saving over a
  // layout would silently replace it, and its previous version would not keep the old content.
  virtual void saveNew(const StowmereProfile& profile) = 0;
  // Stores a new content for an existing layout, the stored one becoming its previous version.
  // The automatic mark is the stored layout's (whatever `profile` says), kept while the new
  // content has displays; when kept, every other layout of the new display set loses its mark.
  // Returns the layout as now stored.
  virtual StowmereProfile replace(const StowmereProfile& profile) = 0;
  // Turning it on turns it off for every other layout of the same display set.
  virtual void setAutoRestoreEnabled(const StowmereProfile& profile, bool enabled) = 0;
  // Swaps the current and the previous version; returns the layout as now stored.
  virtual StowmereProfile restorePreviousVersion(const StowmereProfile& profile) = 0;
  // Moves the stored layout and its previous version to the new name.
  virtual void rename(const StowmereProfile& profile, std::string_view newName) = 0;
  // Removes the layout and its previous version.
  virtual void deleteProfile(const StowmereProfile& profile) = 0;
};

}  // namespace stowmere

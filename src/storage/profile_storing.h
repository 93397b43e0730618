#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "model/profile.h"

namespace stowmere {

// Keeps layouts, each with at most one previous version. Every operation may fail with
// StowmereError, ProfileStoreSecurityError or a SystemError / DecodingError passed on.
class ProfileStoring {
 public:
  virtual ~ProfileStoring() = default;

  // Every readable layout, newest `capturedAt` first; unreadable files are left out.
  virtual std::vector<StowmereProfile> loadProfiles() = 0;
  virtual std::optional<StowmereProfile> loadPreviousVersion(const StowmereProfile& profile) = 0;
  // Stores a layout under its normalized name, overwriting a layout of the same name.
  virtual void save(const StowmereProfile& profile) = 0;
  // Stores a new layout: profileAlreadyExists when a stored layout has its name. Saving over a
  // layout would silently replace it, and its previous version would not keep the old content.
  void saveNew(const StowmereProfile& profile);
  // Stores a new content for an existing layout, keeping the old one as its previous version.
  virtual void replace(const StowmereProfile& profile) = 0;
  // Turning it on turns it off for every other layout of the same display set.
  virtual void setAutoRestoreEnabled(const StowmereProfile& profile, bool enabled) = 0;
  // Swaps the current and the previous version; returns the layout as now stored.
  virtual StowmereProfile restorePreviousVersion(const StowmereProfile& profile) = 0;
  virtual void rename(const StowmereProfile& profile, std::string_view newName) = 0;
  virtual void deleteProfile(const StowmereProfile& profile) = 0;
};

}  // namespace stowmere

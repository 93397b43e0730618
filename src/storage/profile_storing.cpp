#include "storage/profile_storing.h"

#include "model/errors.h"
#include "model/profile_name.h"

namespace stowmere {

void ProfileStoring::saveNew(const StowmereProfile& profile) {
  const auto name = trimmedComposed(profile.name);
  // Names inside files written elsewhere may not be in normalized form (" Work"): they are
  // compared as the store's lookup compares them.
  for (const auto& existing : loadProfiles()) {
    if (trimmedComposed(existing.name) == name) throw StowmereError::profileAlreadyExists(name);
  }
  save(profile);
}

}  // namespace stowmere

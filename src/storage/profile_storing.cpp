#include "storage/profile_storing.h"

#include "model/errors.h"
#include "model/profile_name.h"

namespace stowmere {

void ProfileStoring::saveNew(const StowmereProfile& profile) {
  const auto name = trimmedComposed(profile.name);
  for (const auto& existing : loadProfiles()) {
    if (existing.name == name) throw StowmereError::profileAlreadyExists(existing.name);
  }
  save(profile);
}

}  // namespace stowmere

#pragma once

#include "updates/software_updating.h"

namespace stowmere {

// Sparkle's standard updater controller behind the update ports (Apple only).
class SparkleSoftwareUpdates final : public SoftwareUpdaterCreating {
 public:
  std::unique_ptr<SoftwareUpdating> createUpdater(UpdaterDelegating& delegate) override;
};

}  // namespace stowmere

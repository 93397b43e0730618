#pragma once

// Opens the applications a layout needs, without bringing them to the front, and reopens the
// folders of saved Finder windows. Used by the restore engine's application phase.

#include <set>
#include <string>
#include <vector>

#include "model/profile.h"
#include "model/restore_cancellation.h"

namespace stowmere {

class ApplicationLaunching {
 public:
  virtual ~ApplicationLaunching() = default;

  // True when at least one running application has this bundle identifier.
  virtual bool isApplicationRunning(const std::string& bundleIdentifier) = 0;
  // True when launchApplications would find the application to open (it is installed). Only
  // asks: a dry run of an apply uses it to tell what would be opened.
  virtual bool isApplicationInstalled(const std::string& bundleIdentifier) = 0;
  // Opens each application (each identifier once) and returns the identifiers whose opening
  // succeeded within `timeoutSeconds`; stops waiting early when the token is cancelled.
  // Applications that are not installed are left out, without an error.
  virtual std::set<std::string> launchApplications(
      const std::vector<std::string>& bundleIdentifiers,
      const RestoreCancellationToken& cancellation, double timeoutSeconds) = 0;
  // Opens the saved folder of every Finder placement in Finder (the home folder when the saved
  // one is not safe to open). Returns {"com.apple.finder"} when at least one opened, else {}.
  virtual std::set<std::string> openFinderFolders(const std::vector<WindowPlacement>& placements,
                                                  const RestoreCancellationToken& cancellation) = 0;
  // Told once the applications that launchApplications opened have shown their windows (or the
  // wait for them is over). Where the window manager may still have focused one of their windows,
  // the focus goes back to the window that had it before they were opened.
  virtual void openedApplicationsSettled(const std::set<std::string>& opened) { (void)opened; }
};

inline constexpr const char* finderBundleIdentifier = "com.apple.finder";

}  // namespace stowmere

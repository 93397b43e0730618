#pragma once

#include <string>
#include <string_view>

#include "model/left_out_window.h"
#include "model/profile.h"
#include "platform/clock.h"
#include "platform/screens.h"
#include "windowsystem/application_identifying.h"
#include "windowsystem/finder_window_document_providing.h"
#include "windowsystem/window_system_controlling.h"

namespace stowmere {

// A new layout and the windows it leaves out, in reading order.
struct CapturedLayout {
  StowmereProfile profile;
  std::vector<LeftOutWindow> leftOut;
};

// Turns the live windows into a new layout under a name the user typed. It decides which windows
// belong in a layout and records each one's place in terms that survive a restart: display UUID,
// Desktop ordinal, application ordinal, a frame relative to its display, and for Finder windows
// the folder shown. It stores nothing and keeps no state between calls.
class ProfileCaptureService {
 public:
  static constexpr std::string_view kApplicationName = "Stowmere";

  ProfileCaptureService(WindowSystemControlling& windowSystem,
                        ApplicationIdentifying& applicationIdentifier,
                        FinderWindowDocumentProviding& finderWindowDocumentProvider,
                        ScreenReading& screens, const Clock& clock,
                        std::string stowmereBundleIdentifier);

  // Fails with profileNameInvalid, the window system's own errors, or the Finder errors
  // (finderAutomationPermissionMissing, finderFolderReadFailed, finderWindowMatchAmbiguous).
  StowmereProfile captureProfile(std::string_view name) { return capture(name).profile; }
  // The same, with the windows left out that a user would expect in it.
  CapturedLayout capture(std::string_view name);

 private:
  WindowSystemControlling& windowSystem_;
  ApplicationIdentifying& applicationIdentifier_;
  FinderWindowDocumentProviding& finderWindowDocumentProvider_;
  ScreenReading& screens_;
  const Clock& clock_;
  std::string stowmereBundleIdentifier_;
};

}  // namespace stowmere

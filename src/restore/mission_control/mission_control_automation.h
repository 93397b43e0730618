#pragma once

// Adds a Desktop the way a user would: open Mission Control, find the add-Desktop button of the
// wanted display among the Dock's and WindowManager's accessibility elements, press it, and close
// Mission Control with Escape. Whether the Desktop really appeared is the caller's to check.

#include <optional>

#include "platform/accessibility_elements.h"
#include "platform/accessibility_trust.h"
#include "platform/clock.h"
#include "platform/key_events.h"
#include "platform/online_displays.h"
#include "platform/workspace_accessing.h"
#include "windowsystem/space_creating.h"

namespace stowmere {

// What the automation works through, handed over by reference at creation.
struct MissionControlCollaborators {
  AccessibilityTrustChecking& trust;
  AccessibilityElementAccessing& accessibility;
  KeyEventPosting& keys;
  WorkspaceAccessing& workspace;
  OnlineDisplayCounting& displays;
  Clock& clock;
};

class MissionControlAutomation final : public SpaceCreating {
 public:
  // The application that opens Mission Control.
  static constexpr const char* missionControlBundleIdentifier = "com.apple.exposelauncher";
  static constexpr std::uint16_t escapeKey = 53;
  static constexpr std::uint16_t upArrowKey = 126;
  static constexpr std::uint64_t controlFlag = 0x40000;

  static constexpr Duration searchTimeout = std::chrono::seconds(4);
  static constexpr Duration searchPollInterval = std::chrono::milliseconds(100);
  static constexpr Duration settleAfterEscape = std::chrono::milliseconds(250);
  static constexpr Duration settleAfterPress = std::chrono::milliseconds(800);

  explicit MissionControlAutomation(const MissionControlCollaborators& collaborators)
      : collaborators_(collaborators) {}

  // Fails with restoreCancelled, accessibilityPermissionMissing, missionControlControlNotFound
  // or missionControlActionFailed. Once it has begun, Mission Control is closed by exactly one
  // Escape on every way out, failures of the ports included.
  void createDesktop(const ManagedDisplay& display,
                     const RestoreCancellationToken& cancellation) override;

  // Walks Mission Control every poll interval until the display's add button is found, the
  // timeout passes or the token is cancelled.
  std::optional<AccessibilityElement> locateAddDesktopControl(
      const ManagedDisplay& display, const RestoreCancellationToken& cancellation,
      Duration timeout);

 private:
  void openMissionControl();
  void pressEscape();
  void pressAndClose(const ManagedDisplay& display, const RestoreCancellationToken& cancellation);

  MissionControlCollaborators collaborators_;
};

}  // namespace stowmere

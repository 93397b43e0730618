#pragma once

// Texts derived from the model's state for every view (the panel, the overlay, the command-line
// tool): the label of each apply phase, the summary of a partial apply, the support-code line, the
// setup conditions and the window-system line. Plain functions of values, so each view shows the
// same words and tests can check them without a model.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/left_out_window.h"
#include "restore/restore_types.h"

namespace stowmere::texts {

// "Preparing Desktops…", "Opening apps…", "Moving windows into place…".
std::string phaseLabel(RestoreProgress::Phase phase);

// "3 windows placed; 1 window couldn’t be placed." (0 takes the plural).
std::string restoreSummary(std::int64_t placed, std::int64_t notPlaced);

// What a dry run of applying “NAME” found: "Applying “Work” would place 3 windows. Nothing was
// changed.", or with the ones it couldn't place: "Applying “Work” would place 3 windows; 1 window
// couldn’t be placed. Nothing was changed."
std::string planSummary(const std::string& name, std::int64_t placed, std::int64_t notPlaced);

// The windows a save left out, and why: "1 window was left out: Conky “System” is on all
// Desktops." or "2 windows were left out: … is on all Desktops; mpv “Movie” is full screen.".
// Empty when none was.
std::string leftOutSummary(const std::vector<LeftOutWindow>& windows);

// The message with a second line "Support Code: CODE" when a report gave one.
std::string supportCodeMessage(const std::string& message, const std::optional<std::string>& code);

// One of the three conditions Stowmere needs from the system, as the setup screens show it.
struct SetupCondition {
  const char* key;    // the JSON key: accessibilityTrusted, separateSpacesEnabled, spaceOrderStable
  std::string title;  // "Move and resize windows"
  bool met = false;
  std::string line;  // what holds, or what to do
};

std::vector<SetupCondition> setupConditions(bool accessibilityTrusted, bool separateSpacesEnabled,
                                            bool spaceOrderStable);

// The conditions `status` lists line by line on a window system ("x11", "macos", "sim" as
// --window-system names it; nothing when none was chosen). On X11 none of them is a setting the
// user could change (windows move without a permission, every display shows every Desktop, the
// Desktops keep their order), so only a condition that is somehow not met is listed there; the
// other window systems list all three. The JSON output keeps every key either way.
std::vector<SetupCondition> shownSetupConditions(std::vector<SetupCondition> conditions,
                                                 const std::optional<std::string>& windowSystem);

// "Window system: X11 (DISPLAY is set)"; "Window system: none" when none was chosen.
std::string windowSystemLine(const std::optional<std::string>& name, const std::string& reason);

// "Window manager: Openbox".
std::string windowManagerLine(const std::string& name);

}  // namespace stowmere::texts

#pragma once

// Which element of Mission Control adds a Desktop to a given display, decided from a list of
// element snapshots alone (no live system): first an exact identifier under the path Mission
// Control builds for each display; failing that, the button's text (in several languages) and
// then its size and place near the display's top right corner, with scores and a margin so that
// an uncertain choice is no choice.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/profile.h"

namespace stowmere {

// The two processes that draw Mission Control, in the order they are searched.
enum class MissionControlProvider { dock, windowManager };

// One element seen during a walk of a provider's accessibility tree.
struct MissionControlControlSnapshot {
  std::int64_t nodeID = 0;  // position in the walk, from 0 over every visited element
  MissionControlProvider provider = MissionControlProvider::dock;
  std::optional<std::string> identifier;         // "AXIdentifier"
  std::vector<std::string> ancestorIdentifiers;  // non-empty ones, root first
  std::optional<std::int64_t> displayID;  // from the nearest "mc.display" ancestor's "AXDisplayID"
  std::optional<std::string> role;        // "AXRole"
  std::string semanticText;  // identifier, description, title, help, role description, joined
  std::optional<WindowFrame> frame;  // global points; only with a positive width and height
  bool isEnabled = false;
  std::set<std::string> actions;
  std::int64_t childCount = 0;
  friend bool operator==(const MissionControlControlSnapshot&,
                         const MissionControlControlSnapshot&) = default;
};

struct ScoredControl {
  MissionControlControlSnapshot control;
  double score = 0;
  friend bool operator==(const ScoredControl&, const ScoredControl&) = default;
};

// Letter case and accents folded away (ü matches u), white space and line breaks trimmed.
std::string normalizedText(std::string_view text);

// Words of removing or closing, in the languages Mission Control is commonly seen in.
bool hasExcludedWord(std::string_view text);
bool looksLikeAddDesktop(std::string_view text);

// An enabled, pressable button that doesn't offer to remove or close something.
bool isValidControl(const MissionControlControlSnapshot& control);

// Button-sized, roughly square, inside the display and near its top right corner.
bool isPlausibleAddDesktopFrame(const WindowFrame& control, const WindowFrame& display);
// How well the control's size and place fit an add-Desktop button; at most 98.
double geometricScore(const WindowFrame& control, const WindowFrame& display);

// The highest score (the earlier entry among equal scores) when it leads the next by at least
// `margin`; nothing when the list is empty or the lead is too small.
std::optional<MissionControlControlSnapshot> pickBest(std::vector<ScoredControl> candidates,
                                                      double margin);

// The add-Desktop control for the display with window-server number `displayNumber` and frame
// `displayFrame`, with `displayCount` displays online; nothing when none is certain.
std::optional<MissionControlControlSnapshot> chooseAddDesktopControl(
    const std::vector<MissionControlControlSnapshot>& snapshots, std::int64_t displayNumber,
    std::int64_t displayCount, const WindowFrame& displayFrame);

}  // namespace stowmere

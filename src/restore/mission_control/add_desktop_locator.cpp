/*
 * Picks the element that adds a Desktop to one display from a list of snapshots, in two stages.
 * The first stage accepts only the exact add identifier found under the provider's ancestor path.
 * When that stage finds such controls on the display, or a lone one on a single-display system,
 * its answer is final, whether a control or none. Otherwise the heuristic stage keeps enabled,
 * pressable Dock controls that belong to the display and don't offer removal. It prefers buttons
 * whose text reads as adding a Desktop and that sit nearest the display's top right corner, then
 * falls back to scoring button-shaped frames near that corner. Every scored choice goes through
 * pickBest, which declines when the lead is too small.
 */
#include "restore/mission_control/add_desktop_locator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/text_folding.h"

namespace stowmere {
namespace {

// Mission Control's own identifiers: the add button, and the path to it in each provider.
constexpr std::string_view kAddIdentifier = "mc.spaces.add";
// Each path is matched as an ordered subsequence of the control's ancestor identifiers, compared
// after normalizedText, so unrelated ancestors may sit between the entries.
constexpr std::array<std::string_view, 3> kDockPath = {"mc", "mc.display", "mc.spaces"};
constexpr std::array<std::string_view, 2> kWindowManagerPath = {"mc.display", "mc.spaces"};

// Matched as substrings anywhere in the normalised text, not as whole words.
constexpr std::array<std::string_view, 12> kExcludedWords = {
    "close",     "remove",    "delete",   "minus",  "kapat",      "sil",
    "entfernen", "supprimer", "eliminar", "fermer", "schliessen", "\u2212"};
// Written unaccented and lower case because they are compared with normalised text, as substrings.
constexpr std::array<std::string_view, 6> kAddDesktopPhrases = {
    "add desktop", "add space", "new desktop", "new space", "masaustu ekle", "yeni masaustu"};

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// An abbreviated function template, so any range of string-like entries works, such as both word
// arrays above.
bool containsAny(std::string_view text, const auto& parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return contains(text, part); });
}

bool equalNormalized(std::string_view a, std::string_view b) {
  return normalizedText(a) == normalizedText(b);
}

// Both sides are normalised, so the role matches regardless of case.
bool isButton(const MissionControlControlSnapshot& control) {
  return control.role && equalNormalized(*control.role, "AXButton");
}

bool canBePressed(const MissionControlControlSnapshot& control) {
  return control.actions.contains("AXPress");
}

// The identifier and the semantic text, as the exclusion looks at them.
bool offersRemoval(const MissionControlControlSnapshot& control) {
  // The two parts are joined by one space only when both are non-empty, so a missing identifier
  // adds no leading space.
  std::string text = control.identifier.value_or("");
  if (!text.empty() && !control.semanticText.empty()) text += ' ';
  text += control.semanticText;
  return hasExcludedWord(text);
}

// Keeps each score term of geometricScore from going negative, so a control far from the corner
// loses points but never subtracts from the other terms.
double positive(double value) { return value > 0 ? value : 0; }

double maxX(const WindowFrame& f) { return f.x + f.w; }
double midX(const WindowFrame& f) { return f.x + f.w / 2; }
double midY(const WindowFrame& f) { return f.y + f.h / 2; }

// The edges count as inside, so a centre lying exactly on the display's border still passes.
bool centreInside(const WindowFrame& control, const WindowFrame& display) {
  const double x = midX(control), y = midY(control);
  return x >= display.x && x <= maxX(display) && y >= display.y && y <= display.y + display.h;
}

// How far from the display's right and top edges an add button may sit.
double horizontalLimit(const WindowFrame& display) {
  // For example, a 1440-point-wide display gives 72; 1920 gives 96; anything under 1280 points
  // wide is raised to 64.
  return std::clamp(display.w * 0.05, 64.0, 96.0);
}
double verticalLimit(const WindowFrame& display) {
  // For example, 900 points high gives 90; 1080 gives 108; 1440 would give 144 but is capped at
  // 112.
  return std::clamp(display.h * 0.10, 64.0, 112.0);
}

bool hasProviderPath(const MissionControlControlSnapshot& control) {
  // Walks the ancestors once, advancing through the path on each match: {"mc", "x", "mc.display",
  // "mc.spaces"} satisfies the Dock path, while {"mc.spaces", "mc.display"} fails it because the
  // order is wrong.
  const auto match = [&](const auto& path) {
    auto next = path.begin();
    for (const auto& ancestor : control.ancestorIdentifiers) {
      if (next == path.end()) break;
      if (normalizedText(ancestor) == *next) ++next;
    }
    return next == path.end();
  };
  // Any provider other than the Dock is held to the shorter path.
  return control.provider == MissionControlProvider::dock ? match(kDockPath)
                                                          : match(kWindowManagerPath);
}

// Stage 1: Mission Control's own identifier. Nothing when stage 2 should try; a decided result
// (a control, or none at all) otherwise.
std::optional<std::optional<MissionControlControlSnapshot>> byIdentifier(
    const std::vector<MissionControlControlSnapshot>& snapshots, std::int64_t displayNumber,
    std::int64_t displayCount) {
  // identified holds every control with the add identifier and its provider's path; onDisplay
  // holds the subset whose display number equals the wanted one.
  std::vector<const MissionControlControlSnapshot*> identified, onDisplay;
  for (const auto& control : snapshots) {
    if (normalizedText(control.identifier.value_or("")) != kAddIdentifier) continue;
    if (!hasProviderPath(control)) continue;
    identified.push_back(&control);
    if (control.displayID == displayNumber) onDisplay.push_back(&control);
  }
  using Decision = std::optional<MissionControlControlSnapshot>;
  const auto onlyValid = [](const std::vector<const MissionControlControlSnapshot*>& list) {
    // Exactly one valid control yields that control. Zero or several yield an engaged but empty
    // decision, which ends the search without stage 2.
    return list.size() == 1 && isValidControl(*list.front()) ? Decision(*list.front()) : Decision();
  };
  // Any identified control on this display ends the search, so two on the same display give none
  // rather than a guess.
  if (!onDisplay.empty()) return onlyValid(onDisplay);
  // Returning nothing hands over to stage 2. That happens when no control carries the identifier,
  // or when there are several displays and none of the identified controls is on this one.
  if (identified.empty() || displayCount != 1) return std::nullopt;
  // One display: the one button may carry no display number, but only the Dock's is trusted.
  if (identified.size() != 1) return Decision();
  // A lone identified button is kept only if it is the Dock's and carries no display number; a
  // WindowManager button, or one numbered for another display, leaves a decided none.
  std::erase_if(identified, [](const MissionControlControlSnapshot* control) {
    return control->provider != MissionControlProvider::dock || control->displayID.has_value();
  });
  return onlyValid(identified);
}

// Stage 2: the text, then the geometry.
std::optional<MissionControlControlSnapshot> byHeuristics(
    const std::vector<MissionControlControlSnapshot>& snapshots, std::int64_t displayNumber,
    std::int64_t displayCount, const WindowFrame& display) {
  // Candidates must be Dock controls that are on this display or carry no display number, and that
  // are enabled, pressable and free of removal words; the role is checked later.
  std::vector<const MissionControlControlSnapshot*> candidates;
  for (const auto& control : snapshots) {
    if (control.provider != MissionControlProvider::dock) continue;
    if (control.displayID && *control.displayID != displayNumber) continue;
    if (!control.isEnabled || !canBePressed(control) || offersRemoval(control)) continue;
    candidates.push_back(&control);
  }

  std::vector<const MissionControlControlSnapshot*> worded;
  std::vector<ScoredControl> placed;
  for (const auto* control : candidates) {
    // Only buttons whose text reads as adding a Desktop are kept here.
    if (!isButton(*control) || !looksLikeAddDesktop(control->semanticText)) continue;
    worded.push_back(control);
    if (control->frame && centreInside(*control->frame, display)) {
      // Nearest to the top right corner wins.
      const double dy = midY(*control->frame) - display.y;
      // dx and dy are distances from the control's centre to the display's right and top edges.
      const double dx = maxX(display) - midX(*control->frame);
      // The score is the negated squared distance, so the nearest control scores highest.
      placed.push_back({*control, -(dy * dy + dx * dx)});
    }
  }
  // A margin of 1 means the nearest must be at least one squared point closer: distances of 10 and
  // 10.04 square to 100 and about 100.8, a lead under 1, so nothing is picked and the geometry
  // stage runs.
  if (auto chosen = pickBest(placed, 1)) return chosen;
  // A worded button without a frame is accepted only when it is the single worded one, nothing was
  // placed and there is one display.
  if (placed.empty() && displayCount == 1 && worded.size() == 1 && !worded.front()->frame) {
    return *worded.front();
  }

  // The geometry stage scores every candidate regardless of its text, using the candidates already
  // cleared of removal words.
  std::vector<ScoredControl> shaped;
  for (const auto* control : candidates) {
    if (!isButton(*control) || !control->frame) continue;
    if (!isPlausibleAddDesktopFrame(*control->frame, display)) continue;
    double score = geometricScore(*control->frame, display);
    // A "+" in the text adds 12 and fewer than three children adds 6, so the best total is 98 + 18
    // = 116; a control needs 72 to compete.
    if (contains(normalizedText(control->semanticText), "+")) score += 12;
    if (control->childCount < 3) score += 6;
    if (score >= 72) shaped.push_back({*control, score});
  }
  // The winner must lead the runner-up by 10 points.
  return pickBest(std::move(shaped), 10);
}

}  // namespace

std::string normalizedText(std::string_view text) { return foldedTitle(text); }

bool hasExcludedWord(std::string_view text) {
  return containsAny(normalizedText(text), kExcludedWords);
}

// Either a listed phrase, or "add" together with "desktop" or "space" anywhere in the text, so
// "add a desktop" matches through the second test.
bool looksLikeAddDesktop(std::string_view text) {
  const std::string normalized = normalizedText(text);
  if (containsAny(normalized, kAddDesktopPhrases)) return true;
  return contains(normalized, "add") &&
         (contains(normalized, "desktop") || contains(normalized, "space"));
}

// Stage 1 holds its identified control to the same filters that stage 2 applies to its candidates,
// and also requires the button role.
bool isValidControl(const MissionControlControlSnapshot& control) {
  return isButton(control) && control.isEnabled && canBePressed(control) && !offersRemoval(control);
}

// The control's frame may overrun the display by at most 1 point on any side, its width-to-height
// ratio must lie between 0.6 and 1.67, and each side must measure 18 to 96 points; a non-finite
// size fails.
bool isPlausibleAddDesktopFrame(const WindowFrame& control, const WindowFrame& display) {
  const auto buttonSized = [](double length) {
    return std::isfinite(length) && length >= 18 && length <= 96;
  };
  if (!buttonSized(control.w) || !buttonSized(control.h)) return false;
  if (!centreInside(control, display)) return false;
  const double aspect = control.w / control.h;
  if (aspect < 0.6 || aspect > 1.67) return false;
  const bool insideGrown = control.x >= display.x - 1 && control.y >= display.y - 1 &&
                           maxX(control) <= maxX(display) + 1 &&
                           control.y + control.h <= display.y + display.h + 1;
  if (!insideGrown) return false;
  // The gap to the right edge must be within horizontalLimit, and the gap below the top edge must
  // be within verticalLimit.
  return maxX(display) - maxX(control) <= horizontalLimit(display) &&
         control.y - display.y <= verticalLimit(display);
}

// Size closeness to 44 points, gap to the right edge and gap below the top each fall off linearly,
// plus a constant 20 and a squareness term. On a 1920 by 1080 display at the origin, a 40-point
// square at (1840, 40) scores about 11.1 + 18.7 + 20 + 15.1 + 10 = 74.9.
double geometricScore(const WindowFrame& control, const WindowFrame& display) {
  const double longer = std::max(control.w, control.h);
  const double shorter = std::min(control.w, control.h);
  return 12 * positive(1 - std::abs(longer - 44) / 52) +
         32 * positive(1 - (maxX(display) - maxX(control)) / horizontalLimit(display)) + 20 +
         24 * positive(1 - (control.y - display.y) / verticalLimit(display)) +
         10 * shorter / longer;
}

std::optional<MissionControlControlSnapshot> pickBest(std::vector<ScoredControl> candidates,
                                                      double margin) {
  // stable_sort in descending order keeps the earlier entry first among equal scores. With two
  // equal top scores the lead is 0, which is below any positive margin, so none is returned.
  if (candidates.empty()) return std::nullopt;
  std::stable_sort(
      candidates.begin(), candidates.end(),
      [](const ScoredControl& a, const ScoredControl& b) { return a.score > b.score; });
  if (candidates.size() > 1 && candidates[0].score - candidates[1].score < margin) {
    return std::nullopt;
  }
  return std::move(candidates.front().control);
}

std::optional<MissionControlControlSnapshot> chooseAddDesktopControl(
    const std::vector<MissionControlControlSnapshot>& snapshots, std::int64_t displayNumber,
    std::int64_t displayCount, const WindowFrame& displayFrame) {
  // Display numbers and counts below 1 never reach either stage.
  if (displayNumber < 1 || displayCount < 1) return std::nullopt;
  // An engaged outer optional is a final decision: its inner value is returned even when empty,
  // and stage 2 is not tried.
  if (auto decided = byIdentifier(snapshots, displayNumber, displayCount)) return *decided;
  return byHeuristics(snapshots, displayNumber, displayCount, displayFrame);
}

}  // namespace stowmere

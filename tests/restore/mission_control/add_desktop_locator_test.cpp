/*
 * Pins down the Add Desktop locator's helpers with table-driven cases. The helpers covered are
 * text folding and word detection, the frame plausibility check and geometric score against a
 * display's frame, the lead-margin pick among scored candidates, and the full choice over control
 * snapshots. The choice cases run from Mission Control's own identifier, through worded buttons,
 * to unlabelled buttons near the display's top right corner. They also show when a stronger source
 * that is ambiguous or unusable ends the search with no result instead of falling back. Snapshots
 * come from small builders and are altered per case through with().
 */
#include "restore/mission_control/add_desktop_locator.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace stowmere::testing {
namespace {

using Provider = MissionControlProvider;

const WindowFrame kMain{0, 0, 1440, 900};    // limits: 72 points from the right, 90 from the top
const WindowFrame kLarge{0, 0, 3000, 2000};  // limits clamped to 96 and 112
const WindowFrame kCorner{1396, 0, 44, 44};  // touches the main display's top right corner

// One input string and the two verdicts expected of it. A string can be neither, and no row
// expects both.
struct TextCase {
  const char* text;
  bool excluded;
  bool addsDesktop;
};

TEST(AddDesktopTextTest, WordsAreFoundAfterFoldingCaseAndAccents) {
  // Matching works on whole words after folding. "Additional" is not an add word, and a bare
  // "Desktop 3" is no add button. Any closing or removing word, in several languages, or a lone
  // minus sign, marks the text as excluded.
  const TextCase cases[] = {
      {"Add Desktop", false, true},
      {"Masaüstü Ekle", false, true},
      {"  YENİ MASAÜSTÜ\n", false, true},
      {"Add a new Space", false, true},
      {"Additional displays", false, false},
      {"Desktop 3", false, false},
      {"Close Desktop 2", true, false},
      {"Masaüstü 2’yi Kapat", true, false},
      {"Schließen", true, false},
      {"Schreibtisch entfernen", true, false},
      {"Supprimer le bureau", true, false},
      {"\u2212", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hasExcludedWord(c.text), c.excluded);
    EXPECT_EQ(looksLikeAddDesktop(c.text), c.addsDesktop);
  }
  // Folding trims surrounding tabs, spaces and line breaks, lowercases and drops accents, so "
  // \tMasaüstü EKLE\r\n" becomes "masaustu ekle".
  EXPECT_EQ(normalizedText(" \tMasaüstü EKLE\r\n"), "masaustu ekle");
}

struct FrameCase {
  const char* name;
  WindowFrame control;
  bool plausible;
};

TEST(AddDesktopGeometryTest, PlausibleFramesAreButtonSizedSquareAndNearTheTopRightCorner) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Against kMain's 1440-point right edge, a 44-wide frame at x 1397 ends at 1441, one point past,
  // and passes; at 1398 it ends at 1442 and fails. At x 1324 it leaves 1440 − 1368 = 72 points and
  // passes, while 1323 leaves 73 and fails. Sides run from 18 to 96, and 60 by 36 is the widest
  // shape accepted at that height. A NaN width must be rejected.
  const FrameCase cases[] = {
      {"at the corner", kCorner, true},
      {"smallest button", {1422, 0, 18, 18}, true},
      {"too narrow", {1423, 0, 17, 20}, false},
      {"largest button", {1344, 0, 96, 96}, true},
      {"too tall", {1344, 0, 96, 97}, false},
      {"widest accepted", {1380, 0, 60, 36}, true},
      {"too wide for its height", {1379, 0, 61, 36}, false},
      {"one point over the edge", {1397, 0, 44, 44}, true},
      {"two points over the edge", {1398, 0, 44, 44}, false},
      {"72 points from the right", {1324, 0, 44, 44}, true},
      {"73 points from the right", {1323, 0, 44, 44}, false},
      {"90 points from the top", {1396, 90, 44, 44}, true},
      {"91 points from the top", {1396, 91, 44, 44}, false},
      {"on the next display", {1450, 0, 44, 44}, false},
      {"without a size", {1396, 0, nan, 44}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row is judged against kMain only, so x 1450 lies beyond its right edge and counts as
    // another display.
    EXPECT_EQ(isPlausibleAddDesktopFrame(c.control, kMain), c.plausible);
  }
}

TEST(AddDesktopGeometryTest, ScoresRewardSizeSquarenessAndNearnessToTheCorner) {
  const struct {
    WindowFrame control;
    WindowFrame display;
    double score;
  } cases[] = {
      {kCorner, kMain, 98},
      // 12·(1 − 16/52) + 32·(1 − 18/72) + 20 + 24·(1 − 9/90) + 10·½
      {{1362, 9, 60, 30}, kMain, 12 * (1 - 16.0 / 52) + 24 + 20 + 21.6 + 5},
      // Halfway to the clamped limits of a large display.
      {{2908, 56, 44, 44}, kLarge, 12 + 16 + 20 + 12 + 10},
      // Far from the corner: the distance terms give nothing, never less.
      {{100, 500, 44, 44}, kMain, 12 + 20 + 10},
  };
  // The five weights add up to 98, the score of kCorner, a square 44 by 44 touching the corner.
  // The 1e-9 tolerance absorbs rounding in the fractional terms such as 16/52.
  for (const auto& c : cases) EXPECT_NEAR(geometricScore(c.control, c.display), c.score, 1e-9);
}

// Builds a snapshot carrying nothing but its node ID, which is enough for pickBest to report which
// candidate won.
MissionControlControlSnapshot named(std::int64_t nodeID) {
  MissionControlControlSnapshot snapshot;
  snapshot.nodeID = nodeID;
  return snapshot;
}

TEST(AddDesktopPickTest, TheBestIsChosenOnlyWithAClearLead) {
  const struct {
    std::vector<double> scores;
    double margin;
    std::optional<std::int64_t> chosen;  // index into scores
  } cases[] = {
      {{}, 10, std::nullopt}, {{50}, 10, 0},        {{90, 85}, 10, std::nullopt},
      {{90, 79}, 10, 0},      {{79, 90}, 10, 1},    {{90, 80}, 10, 0},
      {{5, 5}, 0, 0},         {{-4, -1, -9}, 1, 1},
  };
  // A lead equal to the margin is enough: {90, 80} with 10 picks 90, while {90, 85} falls 5 short.
  // With margin 0 a tie goes to the earlier candidate. Negative scores compare like any others, so
  // −1 beats −4 by 3.
  for (const auto& c : cases) {
    std::vector<ScoredControl> candidates;
    for (std::size_t i = 0; i < c.scores.size(); ++i) {
      // Each candidate's node ID is its index, so the chosen node ID compares directly with the
      // index column.
      candidates.push_back({named(static_cast<std::int64_t>(i)), c.scores[i]});
    }
    const auto chosen = pickBest(candidates, c.margin);
    EXPECT_EQ(chosen ? std::optional(chosen->nodeID) : std::nullopt, c.chosen)
        << ::testing::PrintToString(c.scores);
  }
}

// Mission Control's own add button, under the path its provider builds.
MissionControlControlSnapshot addButton(std::int64_t nodeID, std::optional<std::int64_t> displayID,
                                        Provider provider = Provider::dock) {
  MissionControlControlSnapshot snapshot;
  snapshot.nodeID = nodeID;
  snapshot.provider = provider;
  snapshot.identifier = "mc.spaces.add";
  // The Dock's path starts at "mc" and WindowManager's starts at the display group; the choice
  // cases expect both to be accepted.
  snapshot.ancestorIdentifiers = provider == Provider::dock
                                     ? std::vector<std::string>{"mc", "mc.display", "mc.spaces"}
                                     : std::vector<std::string>{"mc.display", "mc.spaces"};
  snapshot.displayID = displayID;
  snapshot.role = "AXButton";
  // The text holds the identifier followed by the description, as the control walk forms it.
  snapshot.semanticText = "mc.spaces.add add desktop";
  snapshot.isEnabled = true;
  snapshot.actions = {"AXPress"};
  return snapshot;
}

// A Dock button found only by its text or its place.
MissionControlControlSnapshot button(std::int64_t nodeID, std::string text,
                                     std::optional<WindowFrame> frame) {
  // Sets no identifier, path or display, so only its text and frame can make it a candidate.
  MissionControlControlSnapshot snapshot;
  snapshot.nodeID = nodeID;
  snapshot.role = "AXButton";
  snapshot.semanticText = std::move(text);
  snapshot.frame = frame;
  snapshot.isEnabled = true;
  snapshot.actions = {"AXPress"};
  return snapshot;
}

// Takes the snapshot by value, so a case alters its own copy of a builder's result and leaves
// shared values such as kWordedFallback untouched.
template <typename Change>
MissionControlControlSnapshot with(MissionControlControlSnapshot snapshot, Change change) {
  change(snapshot);
  return snapshot;
}

struct ChoiceCase {
  const char* name;
  std::vector<MissionControlControlSnapshot> snapshots;
  std::optional<std::int64_t> chosen;  // nodeID
  // Unless a row says otherwise, the search is for display number 1 with one display online.
  std::int64_t displayNumber = 1;
  std::int64_t displayCount = 1;
};

// Worded, framed and inside the main display, but placed far from its corner.
const MissionControlControlSnapshot kWordedFallback =
    button(90, "Add Desktop", {{700, 400, 40, 40}});

TEST(AddDesktopChoiceTest, ExactIdentifierFirstThenTextThenGeometry) {
  // A match by the display's identifier wins outright. When such buttons exist for the display but
  // there are two, or one is disabled or offers removal, the expected result is empty even with
  // kWordedFallback present.
  const ChoiceCase cases[] = {
      // Mission Control's identifier.
      {"the display's own add button", {addButton(1, 2), addButton(2, 1)}, 1, 2, 2},
      {"WindowManager's path", {addButton(1, 1, Provider::windowManager)}, 1, 1, 1},
      {"identifiers compared folded",
       {with(addButton(1, 1),
             [](auto& s) {
               // Upper-case identifiers still match. The ancestors only need to contain mc,
               // mc.display and mc.spaces in that order, with other entries allowed around and
               // between them.
               s.identifier = "MC.Spaces.Add";
               s.ancestorIdentifiers = {"root", "MC", "mc.display", "x", "mc.spaces"};
             })},
       1},
      {"two for the display: none, and no guessing",
       {addButton(1, 1), addButton(2, 1), kWordedFallback},
       std::nullopt},
      {"the display's only one is disabled: none, and no guessing",
       {with(addButton(1, 1), [](auto& s) { s.isEnabled = false; }), kWordedFallback},
       std::nullopt},
      {"the display's only one offers to remove",
       {with(addButton(1, 1), [](auto& s) { s.semanticText = "mc.spaces.add remove desktop"; })},
       std::nullopt},
      {"one display, one button without a display", {addButton(1, std::nullopt)}, 1},
      {"one display, only WindowManager's without a display",
       {addButton(1, std::nullopt, Provider::windowManager), kWordedFallback},
       std::nullopt},
      {"one display, two buttons without a display",
       {addButton(1, std::nullopt), addButton(2, std::nullopt), kWordedFallback},
       std::nullopt},
      {"path out of order is not Mission Control's",
       {with(addButton(1, 1),
             [](auto& s) {
               // Reversed, the same identifiers no longer form the path, so the button is not
               // taken and the worded fallback, node 90, wins.
               s.ancestorIdentifiers = {"mc.spaces", "mc.display", "mc"};
             }),
        kWordedFallback},
       90},
      {"several displays, only other displays' buttons",
       {addButton(1, 2), kWordedFallback},
       90,
       1,
       2},
      {"no display number", {addButton(1, 1)}, std::nullopt, 0, 1},
      {"no display online", {addButton(1, 1)}, std::nullopt, 1, 0},
      // Text.
      {"the worded button nearest the corner",
       {button(1, "Add Desktop", {{1300, 60, 40, 40}}), button(2, "Masaüstü Ekle", kCorner)},
       2},
      {"worded buttons outside the display are not worded candidates",
       {button(1, "Add Desktop", {{1500, 0, 44, 44}})},
       std::nullopt},
      {"worded button of another display",
       {with(button(1, "Add Desktop", kCorner), [](auto& s) { s.displayID = 2; })},
       std::nullopt},
      {"WindowManager's worded button",
       {with(button(1, "Add Desktop", kCorner),
             [](auto& s) { s.provider = Provider::windowManager; })},
       std::nullopt},
      {"one display, one worded button without a frame",
       {button(1, "New Desktop", std::nullopt)},
       1},
      {"two displays, one worded button without a frame",
       {button(1, "New Desktop", std::nullopt)},
       std::nullopt,
       1,
       2},
      {"closing is never chosen", {button(1, "Close Desktop 2 +", kCorner)}, std::nullopt},
      {"not a button",
       {with(button(1, "Add Desktop", kCorner), [](auto& s) { s.role = "AXGroup"; })},
       std::nullopt},
      // Geometry: 66.9 for the place alone, 6 more with fewer than 3 children, 12 more with "+".
      {"unlabelled button near the corner", {button(1, "", {{1356, 50, 44, 44}})}, 1},
      {"below the floor",
       {with(button(1, "", {{1356, 50, 44, 44}}), [](auto& s) { s.childCount = 3; })},
       std::nullopt},
      {"a plus sign lifts it",
       {with(button(1, "+", {{1356, 50, 44, 44}}), [](auto& s) { s.childCount = 3; })},
       1},
      {"two near the corner, too close to call",
       {button(1, "", kCorner), button(2, "", {{1390, 4, 44, 44}})},
       std::nullopt},
      {"two near the corner, one clearly better",
       {button(1, "", {{1356, 50, 44, 44}}), button(2, "", kCorner)},
       2},
  };
  // The unlabelled button at {1356, 50, 44, 44} sits 40 points from the right and 50 from the top.
  // That gives 12 + 32·(1 − 40/72) + 20 + 24·(1 − 50/90) + 10 ≈ 66.9. Without a child count set it
  // reaches 72.9 and is chosen; with 3 children it stays at 66.9 and is refused; a "+" lifts it to
  // 78.9.
  for (const auto& c : cases) {
    const auto chosen =
        chooseAddDesktopControl(c.snapshots, c.displayNumber, c.displayCount, kMain);
    EXPECT_EQ(chosen ? std::optional(chosen->nodeID) : std::nullopt, c.chosen) << c.name;
  }
}

}  // namespace
}  // namespace stowmere::testing

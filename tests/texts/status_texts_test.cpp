// The texts every view derives from the model's state: apply phases, the partial-apply summary,
// the dry run's summary, the support-code line, the setup conditions and the window-system line.

#include "texts/status_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace stowmere::texts {
namespace {

// Windows placed and not placed, and the summary they give.
struct SummaryCase {
  // Shared by both summary tests: windows placed, windows not placed, and the expected sentence.
  std::int64_t placed, notPlaced;
  const char* text;
};

// Only a count of exactly 1 is singular; 0 takes the plural like 2 or 3. The expected texts use a
// typographic apostrophe, so a plain ' would not match.
TEST(StatusTextsTest, RestoreSummaryCountsInTheSingularOnlyForOne) {
  for (const auto& [placed, notPlaced, text] : {
           SummaryCase{3, 1, "3 windows placed; 1 window couldn’t be placed."},
           SummaryCase{1, 2, "1 window placed; 2 windows couldn’t be placed."},
           SummaryCase{0, 0, "0 windows placed; 0 windows couldn’t be placed."},
       }) {
    EXPECT_EQ(restoreSummary(placed, notPlaced), text);
  }
}

// The "couldn’t be placed" clause appears only when notPlaced is above zero, and it still appears
// when nothing at all would be placed (0, 2).
TEST(StatusTextsTest, PlanSummaryTellsOfWindowsThatWouldNotBePlacedOnlyWhenThereAreAny) {
  for (const auto& [placed, notPlaced, text] : {
           SummaryCase{3, 0, "Applying “Work” would place 3 windows. Nothing was changed."},
           SummaryCase{1, 0, "Applying “Work” would place 1 window. Nothing was changed."},
           SummaryCase{
               1, 1,
               "Applying “Work” would place 1 window; 1 window couldn’t be placed. Nothing was "
               "changed."},
           SummaryCase{
               0, 2,
               "Applying “Work” would place 0 windows; 2 windows couldn’t be placed. Nothing was "
               "changed."},
       }) {
    EXPECT_EQ(planSummary("Work", placed, notPlaced), text);
  }
}

// An empty list gives an empty string, not a sentence with zero. An empty window title drops the
// quoted title, several windows are joined with "; ", and the verb agrees with the count ("was"
// for one, "were" for two).
TEST(StatusTextsTest, LeftOutWindowsAreNamedWithWhyAndNothingWhenNoneWas) {
  using Reason = LeftOutWindow::Reason;
  const std::vector<std::pair<std::vector<LeftOutWindow>, std::string>> cases = {
      {{}, ""},
      {{{"Conky", "System", Reason::onAllDesktops}},
       "1 window was left out: Conky “System” is on all Desktops."},
      {{{"Conky", "", Reason::onAllDesktops}, {"mpv", "Movie", Reason::fullScreen}},
       "2 windows were left out: Conky is on all Desktops; mpv “Movie” is full screen."},
  };
  for (const auto& [windows, text] : cases) EXPECT_EQ(leftOutSummary(windows), text);
}

TEST(StatusTextsTest, EachPhaseHasItsLabel) {
  EXPECT_EQ(phaseLabel(RestoreProgress::Phase::spaces), "Preparing Desktops…");
  EXPECT_EQ(phaseLabel(RestoreProgress::Phase::applications), "Opening apps…");
  EXPECT_EQ(phaseLabel(RestoreProgress::Phase::windows), "Moving windows into place…");
}

TEST(StatusTextsTest, SupportCodeGoesOnItsOwnLine) {
  // Without a code the message is returned unchanged, with no trailing newline.
  EXPECT_EQ(supportCodeMessage("It failed.", std::nullopt), "It failed.");
  EXPECT_EQ(supportCodeMessage("It failed.", "PK-ABCDEF"), "It failed.\nSupport Code: PK-ABCDEF");
}

// The conditions come back in a fixed order (accessibility, separate Desktops, stable Space
// order), which the other tests index into. An unmet condition's line tells the user what to turn
// on or off.
TEST(StatusTextsTest, SetupConditionsSayWhatHoldsOrWhatToDo) {
  const auto met = setupConditions(true, true, true);
  ASSERT_EQ(met.size(), 3u);
  EXPECT_EQ(met[0].line, "Accessibility access is ready");
  EXPECT_EQ(met[1].line, "Display Desktops are ready");
  EXPECT_EQ(met[2].line, "Automatic Space rearrangement is off");
  const auto unmet = setupConditions(false, false, false);
  EXPECT_FALSE(unmet[0].met || unmet[1].met || unmet[2].met);
  EXPECT_EQ(unmet[0].line, "Accessibility access is required");
  EXPECT_EQ(unmet[1].line, "Turn on “Displays have separate Spaces”");
  EXPECT_EQ(unmet[2].line, "Turn off “Automatically rearrange Spaces based on most recent use”");
}

// On "x11" a met condition is hidden, so all three met gives an empty list. On "macos", or with no
// known window system, all three are listed even when met.
TEST(StatusTextsTest, X11ListsOnlySetupConditionsThatAreNotMet) {
  const auto keys = [](const std::vector<SetupCondition>& conditions) {
    std::vector<std::string> result;
    for (const auto& condition : conditions) result.emplace_back(condition.key);
    return result;
  };
  struct Case {
    std::optional<std::string> windowSystem;
    bool accessibilityTrusted;
    std::vector<std::string> shown;
  };
  for (const auto& [windowSystem, accessibilityTrusted, shown] : {
           Case{"x11", true, {}},
           Case{"x11", false, {"accessibilityTrusted"}},
           Case{"macos",
                true,
                {"accessibilityTrusted", "separateSpacesEnabled", "spaceOrderStable"}},
           Case{std::nullopt,
                true,
                {"accessibilityTrusted", "separateSpacesEnabled", "spaceOrderStable"}},
       }) {
    // Labels failures by window system, with "none" standing for nullopt.
    SCOPED_TRACE(windowSystem.value_or("none"));
    EXPECT_EQ(
        keys(shownSetupConditions(setupConditions(accessibilityTrusted, true, true), windowSystem)),
        shown);
  }
}

// The reason is shown in parentheses after the backend name; with no backend the line reads "none"
// and the reason is ignored.
TEST(StatusTextsTest, WindowSystemLineNamesTheBackendAndWhy) {
  EXPECT_EQ(windowSystemLine(std::string("X11"), "DISPLAY is set"),
            "Window system: X11 (DISPLAY is set)");
  EXPECT_EQ(windowSystemLine(std::nullopt, "anything"), "Window system: none");
}

}  // namespace
}  // namespace stowmere::texts

// The texts of the layout list and its details, from layouts built for each case.

#include "texts/layout_details.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace stowmere::texts {
namespace {

using ::testing::ElementsAre;

WindowPlacement at(std::string app, std::string display, std::int64_t desktop) {
  WindowPlacement placement;
  placement.app = std::move(app);
  placement.displayUUID = std::move(display);
  placement.spaceOrdinal = desktop;
  return placement;
}

// Saved names first, then "Display N": the model's rule without connected screens.
std::string naming(const std::string&, const std::optional<std::string>& saved,
                   std::int64_t number) {
  return saved && !saved->empty() ? *saved : "Display " + std::to_string(number);
}

std::vector<std::string> applicationTexts(const DisplayDetails& display) {
  std::vector<std::string> texts;
  for (const auto& space : display.spaces) texts.push_back(space.applicationsText);
  return texts;
}

TEST(DisplayLineTest, NamesTheDisplaysAndCountsTheRest) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "No displays saved"},
      {{"Left"}, "Left"},
      {{"Left", "Centre"}, "Left + Centre"},
      {{"Left", "Centre", "A", "B", "C"}, "Left + Centre + 3 more"},
  };
  for (const auto& [names, expected] : cases) {
    StowmereProfile profile;
    for (std::size_t i = 0; i < names.size(); ++i) {
      profile.displayLayouts.push_back({"D" + std::to_string(i), 1, names[i], std::nullopt});
    }
    EXPECT_EQ(displayLine(profile, naming), expected);
  }
}

TEST(SummaryLineTest, CountsDisplaysDesktopsAndWindows) {
  StowmereProfile one;
  one.displayLayouts = {{"A", 1, std::nullopt, std::nullopt}};
  one.placements = {at("Notes", "A", 1)};
  EXPECT_EQ(summaryLine(one), "1 display · 1 Desktop · 1 window");

  StowmereProfile many;
  many.displayLayouts = {{"A", 3, std::nullopt, std::nullopt},
                         {"B", 2, std::nullopt, std::nullopt}};
  many.placements = {at("Notes", "A", 1), at("Mail", "B", 2)};
  EXPECT_EQ(summaryLine(many), "2 displays · 5 Desktops · 2 windows");
  EXPECT_EQ(summaryLine(StowmereProfile{}), "0 displays · 0 Desktops · 0 windows");
}

TEST(LayoutDetailsTest, LayoutWithoutDisplayEntriesShowsTheDisplaysItsWindowsName) {
  StowmereProfile profile;
  profile.placements = {at("Mail", "B-DISPLAY", 2), at("Notes", "A-DISPLAY", 1)};
  const auto details = layoutDetails(profile, naming);
  ASSERT_EQ(details.size(), 2u);
  EXPECT_EQ(details[0].uuid, "A-DISPLAY");
  EXPECT_EQ(details[0].title, "Display 1");
  EXPECT_EQ(details[1].uuid, "B-DISPLAY");
  EXPECT_THAT(applicationTexts(details[1]), ElementsAre("Empty", "Mail"));
  EXPECT_EQ(displayLine(profile, naming), "Display 1 + Display 2");
}

TEST(LayoutDetailsTest, DesktopsReachTheHighestUsedOrdinalAndEmptyOnesSayEmpty) {
  StowmereProfile profile;
  profile.displayLayouts = {{"A", 2, std::string(" Studio "), 1.78},
                            {"B", 0, std::nullopt, std::nullopt}};
  profile.placements = {at("Notes", "A", 1), at("Calendar", "A", 1), at("Notes", "A", 1),
                        at("notes", "A", 4)};
  const auto details = layoutDetails(profile, naming);
  ASSERT_EQ(details.size(), 2u);
  EXPECT_EQ(details[0].title, " Studio ");  // trimming is the naming rule's job
  EXPECT_EQ(details[0].aspectRatio, 1.78);
  EXPECT_THAT(applicationTexts(details[0]),
              ElementsAre("Calendar, Notes", "Empty", "Empty", "notes"));
  EXPECT_TRUE(details[0].spaces[1].isEmpty);
  EXPECT_FALSE(details[0].spaces[0].isEmpty);
  EXPECT_EQ(details[0].spaces[0].placements.size(), 3u);
  EXPECT_EQ(details[0].spaces[0].placements[0].app, "Calendar");
  // A display saved with no Desktops and no windows still shows one empty Desktop.
  EXPECT_THAT(applicationTexts(details[1]), ElementsAre("Empty"));
  EXPECT_EQ(desktopCountText(4), "4 Desktops");
  EXPECT_EQ(desktopCountText(1), "1 Desktop");
}

// A file may claim any number of Desktops: the details list them all up to Desktop 100 and beyond
// that only those with windows, so an absurd count never stalls the panel.
TEST(LayoutDetailsTest, AnAbsurdDesktopCountListsOnlyDesktopsWithWindowsBeyondAHundred) {
  StowmereProfile profile;
  profile.displayLayouts = {{"A", std::int64_t{1} << 60, std::nullopt, std::nullopt}};
  profile.placements = {at("Notes", "A", 2), at("Mail", "A", std::int64_t{1} << 50)};
  const auto details = layoutDetails(profile, naming);
  ASSERT_EQ(details.size(), 1u);
  ASSERT_EQ(details[0].spaces.size(), 101u);
  EXPECT_EQ(details[0].spaces[1].applicationsText, "Notes");
  EXPECT_EQ(details[0].spaces[99].ordinal, 100);
  EXPECT_TRUE(details[0].spaces[99].isEmpty);
  EXPECT_EQ(details[0].spaces[100].ordinal, std::int64_t{1} << 50);
  EXPECT_EQ(details[0].spaces[100].applicationsText, "Mail");
}

// Application names are listed as the user's language orders them, letter case aside: neither
// byte order ("Mail" before "apple") nor case folding alone ("Äpfel" last everywhere) will do.
TEST(LayoutDetailsTest, ApplicationsAreInTheLanguagesCaseInsensitiveOrder) {
  const struct {
    const char* locale;
    std::string expected;
  } cases[] = {
      {"en_US", "Äpfel, apple, Mail, Safari, zsh"},
      {"sv_SE", "apple, Mail, Safari, zsh, Äpfel"},  // Swedish puts Ä after Z
  };
  const icu::Locale previous = icu::Locale::getDefault();
  StowmereProfile profile;
  profile.displayLayouts = {{"A", 1, std::nullopt, std::nullopt}};
  for (const char* app : {"zsh", "Safari", "apple", "Mail", "Äpfel"}) {
    profile.placements.push_back(at(app, "A", 1));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(c.locale), status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_THAT(applicationTexts(layoutDetails(profile, naming).front()), ElementsAre(c.expected));
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(previous, status);
}

}  // namespace
}  // namespace stowmere::texts

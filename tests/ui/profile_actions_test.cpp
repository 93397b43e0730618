// The confirmation card of each layout action and the rules for a new layout name.

#include "ui/profile_actions.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "texts/text_comparison.h"

namespace stowmere::ui {
namespace {

// Only the name is set, which is all the validation and cards read.
StowmereProfile layout(std::string name) {
  StowmereProfile profile;
  profile.name = std::move(name);
  return profile;
}

struct RenameCase {
  const char* description;
  std::string text;
  // A nullopt message means the name is accepted.
  std::optional<std::string> message;
};

// The rules are applied in order: not blank after trimming, allowed characters only, different
// from the current name, then not taken by another layout. For example, "  office " trims to
// "office", matches "Office" ignoring case, and gets the different-name message. "\nCAFÉ" trims to
// "CAFÉ" and collides with "Café". "Cafe" passes because accents count.
TEST(RenameValidationTest, GivesTheFirstRuleTheNameBreaks) {
  const std::vector<StowmereProfile> profiles = {layout("Office"), layout("home"), layout("Café")};
  const std::vector<RenameCase> cases = {
      {"spaces only", "   ", "Enter a layout name."},
      {"line breaks only", "\n\t\n", "Enter a layout name."},
      {"a slash", "Home/Work", "Use letters, numbers, spaces, hyphens, or underscores."},
      {"a dot", "v1.2", "Use letters, numbers, spaces, hyphens, or underscores."},
      {"an emoji", "Work 🚀", "Use letters, numbers, spaces, hyphens, or underscores."},
      {"the current name in lower case with spaces around", "  office ",
       "Enter a name different from the current one."},
      {"another layout's name in other case", "Home", "A layout with this name already exists."},
      {"another layout's name after a line break", "\nCAFÉ",
       "A layout with this name already exists."},
      {"accents count", "Cafe", std::nullopt},
      {"accented letter, digit, space, underscore, hyphen", "É1 _-", std::nullopt},
      {"letters of another script", "Büro 東京", std::nullopt},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(renameValidationMessage(row.text, "Office", profiles), row.message)
        << row.description;
  }
}

// Letter case never counts, accents always do, also in the C locale, whose collation orders by
// code point.
TEST(TextComparisonTest, IgnoresCaseButNotAccentsInEveryLanguage) {
  // The default locale is saved here so it can be put back after the loop, since setDefault is
  // process-wide.
  const icu::Locale previous = icu::Locale::getDefault();
  for (const char* language : {"en_US_POSIX", "en_US", "de_DE", "sv_SE"}) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(language), status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_TRUE(texts::equalIgnoringCase("office", "OFFICE")) << language;
    EXPECT_TRUE(texts::equalIgnoringCase("Äpfel", "äpfel")) << language;
    EXPECT_FALSE(texts::equalIgnoringCase("Cafe", "Café")) << language;
    // Comparing by raw code point would put "Mail" first, since 'M' is below 'a'. Ignoring case
    // puts "apple" first in every locale tried.
    EXPECT_LT(texts::compareIgnoringCase("apple", "Mail"), 0) << language;
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(previous, status);
}

// The empty string and whitespace-only names are refused. Surrounding spaces do not make a real
// name unsaveable.
TEST(SaveableLayoutNameTest, NeedsMoreThanWhiteSpace) {
  EXPECT_FALSE(isSaveableLayoutName(""));
  EXPECT_FALSE(isSaveableLayoutName(" \n\t "));
  EXPECT_TRUE(isSaveableLayoutName(" Work "));
}

// Every card names the layout "Work". Only rename carries a field label ("Layout name"). Only
// remove sets the first flag and clears the other two, and it uses the red tint.
TEST(ConfirmationCardTest, NamesTheLayoutAndItsAction) {
  struct Case {
    ProfileAction::Kind kind;
    ConfirmationCard card;
  };
  const std::vector<Case> cases = {
      {ProfileAction::Kind::rename,
       {"pencil", Tint::accent, "Rename layout", "Enter a new name for “Work”.", "Save", false,
        true, true, "Layout name"}},
      {ProfileAction::Kind::remove,
       {"trash", Tint::red, "Delete “Work”?",
        "This layout will be permanently deleted. This can’t be undone.", "Delete", true, false,
        false, ""}},
      {ProfileAction::Kind::update,
       {"arrow.triangle.2.circlepath", Tint::accent, "Update “Work”?",
        "Save your current displays, Desktops, and window sizes. A copy of the previous version "
        "will be kept on this Mac.",
        "Update", false, true, false, ""}},
      {ProfileAction::Kind::recover,
       {"clock.arrow.circlepath", Tint::accent, "Recover the previous version of “Work”?",
        "Recover the saved layout from before its last update. Your open windows won’t move until "
        "you apply it. The current version will be kept as a backup.",
        "Recover", false, true, false, ""}},
  };
  for (const auto& row : cases) {
    // Each card is built from the action kind and a layout named "Work". The primary title labels
    // any failure.
    EXPECT_EQ(confirmationCard({row.kind, layout("Work")}), row.card) << row.card.primaryTitle;
  }
}

}  // namespace
}  // namespace stowmere::ui

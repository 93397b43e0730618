#include "model/errors.h"

#include <gtest/gtest.h>
#include <set>

#include "model/localization.h"

namespace stowmere {
namespace {

using Case = StowmereError::Case;

std::vector<StowmereError> everyCase() {
  return {
      StowmereError::zaraZuzaOperationFailed("Connected displays couldn’t be read."),
      StowmereError::windowNotFound(42),
      StowmereError::missionControlControlNotFound("no button"),
      StowmereError::missionControlActionFailed("press failed"),
      StowmereError::profileNotFound("Work"),
      StowmereError::profileAlreadyExists("Work"),
      StowmereError::spaceCreationTimedOut(2),
      StowmereError::of(Case::zaraZuzaUnavailable),
      StowmereError::of(Case::accessibilityPermissionMissing),
      StowmereError::of(Case::restoreCancelled),
      StowmereError::of(Case::profileNameInvalid),
      StowmereError::of(Case::profileRequiresUpdateForAutomation),
      StowmereError::of(Case::finderAutomationPermissionMissing),
      StowmereError::of(Case::finderFolderReadFailed),
      StowmereError::of(Case::finderWindowMatchAmbiguous),
  };
}

TEST(StowmereErrorTest, MessagesCarryTheirValuesWithTypographicPunctuation) {
  const struct {
    StowmereError error;
    std::string message;
  } cases[] = {
      {StowmereError::zaraZuzaOperationFailed("Connected displays couldn’t be read."),
       "Connected displays couldn’t be read."},
      {StowmereError::profileNotFound("Work"),
       "The “Work” layout couldn’t be found. Refresh the list, then try again."},
      {StowmereError::profileAlreadyExists("Café Días"),
       "A layout named “Café Días” already exists."},
      {StowmereError::spaceCreationTimedOut(2),
       "A new Desktop couldn’t be created on Display 2. Try again."},
      {StowmereError::windowNotFound(42),
       "The window is no longer open, so it couldn’t be placed."},
      {StowmereError::missionControlControlNotFound("detail never shown"),
       "Stowmere couldn’t find the Desktop controls. Try again or check for an app update."},
      {StowmereError::of(Case::finderAutomationPermissionMissing),
       "Allow Stowmere to control Finder in System Settings > Privacy & Security > Automation, "
       "then "
       "save the layout again."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.errorDescription(), c.message);
    EXPECT_STREQ(c.error.what(), c.message.c_str());
  }
}

TEST(StowmereErrorTest, EveryCaseHasAMessageAndADistinctTelemetryCode) {
  const auto errors = everyCase();
  ASSERT_EQ(errors.size(), static_cast<std::size_t>(StowmereError::caseCount));
  std::set<std::string_view> codes;
  std::set<Case> cases;
  for (const auto& error : errors) {
    EXPECT_FALSE(error.errorDescription().empty()) << error.telemetryCode();
    EXPECT_FALSE(error.telemetryCode().empty());
    codes.insert(error.telemetryCode());
    cases.insert(error.errorCase());
  }
  EXPECT_EQ(codes.size(), errors.size());
  EXPECT_EQ(cases.size(), errors.size());
  EXPECT_EQ(StowmereError::of(Case::zaraZuzaUnavailable).telemetryCode(), "pane_core_unavailable");
  EXPECT_EQ(StowmereError::profileNotFound("A").telemetryCode(),
            StowmereError::profileNotFound("B").telemetryCode());
}

TEST(StowmereErrorTest, EqualityComparesCaseAndValue) {
  EXPECT_EQ(StowmereError::windowNotFound(1), StowmereError::windowNotFound(1));
  EXPECT_FALSE(StowmereError::windowNotFound(1) == StowmereError::windowNotFound(2));
  EXPECT_FALSE(StowmereError::profileNotFound("A") == StowmereError::profileAlreadyExists("A"));
}

TEST(ProfileStoreSecurityErrorTest, Messages) {
  EXPECT_EQ(ProfileStoreSecurityError(ProfileStoreSecurityError::Case::unsafeStorageLocation)
                .errorDescription(),
            "Stowmere blocked an unsafe layout storage folder.");
  EXPECT_EQ(ProfileStoreSecurityError(ProfileStoreSecurityError::Case::unsafeProfileFile)
                .errorDescription(),
            "Stowmere blocked an unsafe layout file.");
}

// A catalog that translates one sentence, moving the value, and breaks another.
class GermanCatalog final : public TextCatalog {
 public:
  std::optional<std::string> lookup(std::string_view key) const override {
    if (key == "A new Desktop couldn’t be created on Display {}. Try again.") {
      return "Auf Bildschirm {} konnte kein neuer Schreibtisch erstellt werden.";
    }
    if (key == "The “{}” layout couldn’t be found. Refresh the list, then try again.") {
      return "Kaputt {} {}";  // more placeholders than values
    }
    return std::nullopt;
  }
};

TEST(LocalizationTest, CatalogReplacesTextsAndFallsBackToEnglish) {
  installTextCatalog(std::make_shared<GermanCatalog>());
  const auto timedOut = StowmereError::spaceCreationTimedOut(3);
  EXPECT_EQ(timedOut.errorDescription(),
            "Auf Bildschirm 3 konnte kein neuer Schreibtisch erstellt werden.");
  // what() stays English for logs, whatever the catalog.
  EXPECT_STREQ(timedOut.what(), "A new Desktop couldn’t be created on Display 3. Try again.");
  // A broken translation falls back to the English sentence instead of throwing.
  EXPECT_EQ(StowmereError::profileNotFound("Work").errorDescription(),
            "The “Work” layout couldn’t be found. Refresh the list, then try again.");
  // Untranslated texts stay English.
  EXPECT_EQ(StowmereError::of(Case::restoreCancelled).errorDescription(),
            "The layout was stopped before it finished.");
  installTextCatalog(nullptr);
  EXPECT_EQ(timedOut.errorDescription(),
            "A new Desktop couldn’t be created on Display 3. Try again.");
}

}  // namespace
}  // namespace stowmere

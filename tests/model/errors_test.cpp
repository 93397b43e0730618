/*
 * Checks that each StowmereError case gives its exact user sentence and telemetry code, that the
 * other Failure kinds give their user text and their English log text, and that an installed
 * TextCatalog changes only the user text. One table, everyCase, feeds two tests. The first
 * compares each row's sentence and code. The second proves the table holds as many rows as
 * StowmereError::caseCount, with no case and no code repeated, so a case added without a row fails
 * here. The localization test installs a catalog and removes it again at its end.
 */
#include "model/errors.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "model/localization.h"

namespace stowmere {
namespace {

using Case = StowmereError::Case;

// telemetryCode is a string_view over the string literals in everyCase, which have static storage,
// so rows can be copied out of the function.
struct ErrorRow {
  StowmereError error;
  std::string message;
  std::string_view telemetryCode;
};

// Every case, with the exact text a user reads and the code error reports carry.
std::vector<ErrorRow> everyCase() {
  // Codes don't always follow the case names (windowSystemUnavailable gives
  // pane_core_unavailable), so each one is spelled out. Some factory arguments appear in the
  // sentence ("Work", Display 2). Others, like the Desktop-controls detail, never reach the user
  // text.
  return {
      {StowmereError::windowSystemOperationFailed("Connected displays couldn’t be read."),
       "Connected displays couldn’t be read.", "pane_core_operation_failed"},
      {StowmereError::windowNotFound(42), "The window is no longer open, so it couldn’t be placed.",
       "window_not_found"},
      {StowmereError::missionControlControlNotFound("detail never shown"),
       "Stowmere couldn’t find the Desktop controls. Try again or check for an app update.",
       "mission_control_control_not_found"},
      {StowmereError::missionControlActionFailed("press failed"),
       "A new Desktop couldn’t be created. Wait a moment, then try again.",
       "mission_control_action_failed"},
      {StowmereError::profileNotFound("Work"),
       "The “Work” layout couldn’t be found. Refresh the list, then try again.",
       "profile_not_found"},
      {StowmereError::profileAlreadyExists("Café Días"),
       "A layout named “Café Días” already exists.", "profile_already_exists"},
      {StowmereError::spaceCreationTimedOut(2),
       "A new Desktop couldn’t be created on Display 2. Try again.", "space_creation_timed_out"},
      {StowmereError::of(Case::windowSystemUnavailable),
       "Stowmere can’t manage windows on this version of macOS.", "pane_core_unavailable"},
      {StowmereError::of(Case::accessibilityPermissionMissing),
       "Accessibility permission is required for Stowmere to move windows.",
       "accessibility_permission_missing"},
      {StowmereError::of(Case::restoreCancelled), "The layout was stopped before it finished.",
       "restore_cancelled"},
      {StowmereError::of(Case::profileNameInvalid),
       "Use letters, numbers, spaces, hyphens, or underscores in the layout name.",
       "profile_name_invalid"},
      {StowmereError::of(Case::profileRequiresUpdateForAutomation),
       "Update this layout with the current setup before turning on automatic apply.",
       "profile_requires_update"},
      {StowmereError::of(Case::finderAutomationPermissionMissing),
       "Allow Stowmere to control Finder in System Settings > Privacy & Security > Automation, "
       "then save the layout again.",
       "finder_automation_permission_missing"},
      {StowmereError::of(Case::finderFolderReadFailed),
       "Stowmere couldn’t read the folder in an open Finder window. Close and reopen that Finder "
       "window, then save the layout again.",
       "finder_folder_read_failed"},
      {StowmereError::of(Case::finderWindowMatchAmbiguous),
       "Two Finder windows look identical. Move or resize one of them slightly, then save the "
       "layout again.",
       "finder_window_match_ambiguous"},
  };
}

// No catalog is installed here, so errorDescription and what() must both be the English sentence.
TEST(StowmereErrorTest, EveryCaseHasItsMessageAndTelemetryCode) {
  for (const auto& row : everyCase()) {
    SCOPED_TRACE(row.telemetryCode);
    EXPECT_EQ(row.error.errorDescription(), row.message);
    EXPECT_STREQ(row.error.what(), row.message.c_str());
    EXPECT_EQ(row.error.telemetryCode(), row.telemetryCode);
  }
}

TEST(StowmereErrorTest, TheTableCoversEveryCaseWithDistinctCodes) {
  const auto rows = everyCase();
  // With the row count equal to caseCount and every case distinct, each case appears exactly once.
  // A missing row or a duplicated case makes one of these checks fail.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(StowmereError::caseCount));
  std::set<std::string_view> codes;
  std::set<Case> cases;
  for (const auto& row : rows) {
    codes.insert(row.telemetryCode);
    cases.insert(row.error.errorCase());
  }
  EXPECT_EQ(codes.size(), rows.size());
  EXPECT_EQ(cases.size(), rows.size());
  // The code depends only on the case and not on its value, so error reports group every
  // profileNotFound together whatever the layout name.
  EXPECT_EQ(StowmereError::profileNotFound("A").telemetryCode(),
            StowmereError::profileNotFound("B").telemetryCode());
}

// Equality needs both the same case and the same value: windowNotFound(1) differs from
// windowNotFound(2), and profileNotFound("A") differs from profileAlreadyExists("A").
TEST(StowmereErrorTest, EqualityComparesCaseAndValue) {
  EXPECT_EQ(StowmereError::windowNotFound(1), StowmereError::windowNotFound(1));
  EXPECT_FALSE(StowmereError::windowNotFound(1) == StowmereError::windowNotFound(2));
  EXPECT_FALSE(StowmereError::profileNotFound("A") == StowmereError::profileAlreadyExists("A"));
}

// The other failures: what the user reads, and the English text with its detail for logs.
TEST(FailureTextTest, EveryKindHasItsMessage) {
  // Kept outside the table so that its errno can be checked at the end; the action and path form
  // the text "Opening “/tmp/x.json”: " followed by the system's wording.
  const auto missing = SystemError::fromErrno(ENOENT, "Opening", "/tmp/x.json");
  // description is the user text and english is what(). They differ only where a detail exists:
  // FileWriteError("disk full") shows "The file couldn’t be saved." but logs it followed by "
  // (disk full)". ENOSPC gets the "The disk is full." wording, while any other errno, such as EIO,
  // quotes strerror.
  const struct {
    std::shared_ptr<const Failure> failure;
    std::string description;
    std::string english;
  } cases[] = {
      {std::make_shared<ProfileStoreSecurityError>(
           ProfileStoreSecurityError::Case::unsafeStorageLocation),
       "Stowmere blocked an unsafe layout storage folder.",
       "Stowmere blocked an unsafe layout storage folder."},
      {std::make_shared<ProfileStoreSecurityError>(
           ProfileStoreSecurityError::Case::unsafeProfileFile),
       "Stowmere blocked an unsafe layout file.", "Stowmere blocked an unsafe layout file."},
      {std::make_shared<ProfileStoreSecurityError>(
           ProfileStoreSecurityError::Case::unsafeProfileFile, "/p/linked.json"),
       "Stowmere blocked an unsafe layout file: “/p/linked.json”.",
       "Stowmere blocked an unsafe layout file: “/p/linked.json”."},
      {std::make_shared<ProfileStoreSecurityError>(
           ProfileStoreSecurityError::Case::unsafeProfileFile, "/p/big.json",
           ProfileStoreSecurityError::Cause::tooLarge),
       "Stowmere blocked the layout file “/p/big.json” because it’s too large.",
       "Stowmere blocked the layout file “/p/big.json” because it’s too large."},
      {std::make_shared<FileWriteError>("disk full"), "The file couldn’t be saved.",
       "The file couldn’t be saved. (disk full)"},
      {std::make_shared<FileWriteError>(ENOSPC, "/p/w.json", "no room"),
       "The disk is full. “/p/w.json” couldn’t be saved.",
       "The disk is full. “/p/w.json” couldn’t be saved. (no room)"},
      {std::make_shared<FileWriteError>(EIO, "/p/w.json", "io"),
       std::string("“/p/w.json” couldn’t be saved: ") + std::strerror(EIO) + ".",
       std::string("“/p/w.json” couldn’t be saved: ") + std::strerror(EIO) + ". (io)"},
      {std::make_shared<DecodingError>("the key “name” is missing"),
       "The data couldn’t be read because it isn’t in the correct format.",
       "The data couldn’t be read because it isn’t in the correct format. (the key “name” is "
       "missing)"},
      {std::make_shared<EncodingError>("“x” is not a finite number (inf)"),
       "The data couldn’t be written because it isn’t in the correct format.",
       "The data couldn’t be written because it isn’t in the correct format. (“x” is not a finite "
       "number (inf))"},
      {std::make_shared<SystemError>(missing),
       std::string("Opening “/tmp/x.json”: ") + std::strerror(ENOENT),
       std::string("Opening “/tmp/x.json”: ") + std::strerror(ENOENT)},
      {std::make_shared<DescribedFailure>("There is no window 12."), "There is no window 12.",
       "There is no window 12."},
  };
  // strerror builds the expected texts, so the checks hold whatever the platform's wording for
  // ENOENT or EIO.
  for (const auto& c : cases) {
    EXPECT_EQ(c.failure->errorDescription(), c.description);
    EXPECT_EQ(c.failure->what(), c.english);
  }
  EXPECT_EQ(missing.errorNumber(), ENOENT);
}

// A catalog that translates one sentence, moving the value, and breaks another.
class GermanCatalog final : public TextCatalog {
 public:
  // Keys are the English sentences with {} placeholders; returning nullopt leaves that sentence
  // untranslated.
  std::optional<std::string> lookup(std::string_view key) const override {
    if (key == "A new Desktop couldn’t be created on Display {}. Try again.") {
      return "Auf Bildschirm {} konnte kein neuer Schreibtisch erstellt werden.";
    }
    if (key == "The “{}” layout couldn’t be found. Refresh the list, then try again.") {
      // Two placeholders for one value, so formatting this translation can't succeed; the test
      // expects the English sentence instead of an exception.
      return "Kaputt {} {}";  // more placeholders than values
    }
    return std::nullopt;
  }
};

TEST(LocalizationTest, CatalogReplacesTextsAndFallsBackToEnglish) {
  // The catalog is consulted each time errorDescription is called, not when the error is built, as
  // the check after its removal shows with the same timedOut object.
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
  // Removing the catalog restores English for later calls, so tests that run afterwards see the
  // texts the other tests expect.
  installTextCatalog(nullptr);
  EXPECT_EQ(timedOut.errorDescription(),
            "A new Desktop couldn’t be created on Display 3. Try again.");
}

}  // namespace
}  // namespace stowmere

/*
 * Runs the POSIX file system against a real temporary folder. moveReplacing must leave the new
 * content, the temporary file's mode and no temporary file, for both durabilities and whether or
 * not the target existed. A system failure must carry a description translated through the
 * installed text catalog, while what() keeps the English text.
 */
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "model/errors.h"
#include "model/localization.h"
#include "platform/locations.h"
#include "platform/posix/posix_file_system.h"
#include "support/temporary_folder.h"

namespace stowmere::testing {
namespace {

// One replace scenario; description also names the generated test.
struct ReplaceRow {
  std::string description;
  WriteDurability durability;
  bool targetExists;
};
void PrintTo(const ReplaceRow& row, std::ostream* os) { *os << row.description; }

class MoveReplacingTest : public ::testing::TestWithParam<ReplaceRow> {};

// Whichever way the system replaces the file (a rename, or an exchange and a removal), the
// target ends with the new content and the temporary file is gone.
TEST_P(MoveReplacingTest, LeavesTheNewContentAndNoTemporaryFile) {
  TemporaryFolder folder;
  PosixFileSystem fileSystem;
  const auto target = folder / "world.json";
  const auto temporary = folder / ".world.json.tmp";
  if (GetParam().targetExists) writeFile(target, "old world");
  // The temporary file is created with mode 0644, which the target must carry after the move.
  fileSystem.createFile(temporary, "new world", 0644, GetParam().durability);
  fileSystem.moveReplacing(temporary, target, GetParam().durability);
  EXPECT_EQ(readFile(target), "new world");
  EXPECT_FALSE(std::filesystem::exists(temporary));
  EXPECT_EQ(fileSystem.status(target).permissions, 0644u);
}

INSTANTIATE_TEST_SUITE_P(
    FileSystem, MoveReplacingTest,
    ::testing::Values(ReplaceRow{"DurableOverAFile", WriteDurability::durable, true},
                      ReplaceRow{"DurableToANewName", WriteDurability::durable, false},
                      ReplaceRow{"AtomicOnlyOverAFile", WriteDurability::atomicOnly, true},
                      ReplaceRow{"AtomicOnlyToANewName", WriteDurability::atomicOnly, false}),
    [](const auto& row) { return row.param.description; });

// Translates the sentences of two system failures; the values move within the sentence.
class FrenchCatalog final : public TextCatalog {
 public:
  // Only these two keys are translated, and any other gives nullopt. In the first, {1} and {0}
  // place the reason before the path.
  std::optional<std::string> lookup(std::string_view key) const override {
    if (key == "Opening “{}”: {}") return "{1} à l’ouverture de « {0} »";
    if (key == "The home folder is unknown: HOME is not set to an absolute path.") {
      return "Le dossier personnel est inconnu.";
    }
    return std::nullopt;
  }
};

// Texts of failures the system reports are shown in the user's language; `what()` stays English
// for logs.
TEST(SystemFailureTextTest, GoesThroughTheCatalog) {
  TemporaryFolder folder;
  PosixFileSystem fileSystem;
  const auto missing = (folder / "missing.json").string();
  const std::string reason = std::strerror(ENOENT);
  // The catalog is installed for the whole process and removed at the end, so later tests see
  // untranslated texts.
  installTextCatalog(std::make_shared<FrenchCatalog>());
  try {
    fileSystem.readFile(missing);
    ADD_FAILURE() << "expected a failure";
  } catch (const SystemError& error) {
    EXPECT_EQ(error.errorNumber(), ENOENT);
    // errorDescription fills the translated pattern, reason first, then path; what() keeps the
    // English key's order, path then reason.
    EXPECT_EQ(error.errorDescription(), reason + " à l’ouverture de « " + missing + " »");
    EXPECT_EQ(error.what(), "Opening “" + missing + "”: " + reason);
  }
  const EnvironmentLookup noHome = [](std::string_view) -> std::optional<std::string> {
    return std::nullopt;
  };
  try {
    // With no HOME the profiles folder can't be found, and the failure's text is a key with no
    // placeholders.
    defaultProfilesDirectory(noHome, LocationConvention::xdg);
    ADD_FAILURE() << "expected a failure";
  } catch (const SystemError& error) {
    EXPECT_EQ(error.errorDescription(), "Le dossier personnel est inconnu.");
    EXPECT_STREQ(error.what(), "The home folder is unknown: HOME is not set to an absolute path.");
  }
  installTextCatalog(nullptr);
}

}  // namespace
}  // namespace stowmere::testing

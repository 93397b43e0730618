#include "storage/profile_store.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "model/errors.h"
#include "model/iso8601.h"
#include "model/profile_json.h"
#include "model/profile_name.h"
#include "platform/posix/posix_file_locking.h"
#include "platform/posix/posix_file_system.h"
#include "support/faulty_file_system.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFileSystem;
using testing::TemporaryFolder;
using Op = FaultyFileSystem::Operation;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

StowmereProfile makeProfile(std::string name, std::string capturedAt = "2025-03-01T09:30:00Z",
                            std::vector<std::string> displays = {"DISPLAY-A"}) {
  StowmereProfile profile;
  profile.name = std::move(name);
  profile.capturedAt = *parseInternetDateTime(capturedAt);
  for (const auto& uuid : displays) profile.displayLayouts.push_back({uuid, 2, "Screen", 1.5});
  WindowPlacement placement;
  placement.app = "Terminal";
  placement.title = "zsh";
  placement.capturedWindowID = 7;
  placement.appOrdinal = 1;
  placement.displayUUID = displays.empty() ? "DISPLAY-A" : displays.front();
  placement.spaceOrdinal = 1;
  placement.normalizedFrame = {0.1, 0.1, 0.5, 0.5};
  profile.placements = {placement};
  return profile;
}

// Asserts that `call` throws the given StowmereError case (with its value) or security error.
template <typename Call>
void expectStowmereError(Call call, const StowmereError& expected) {
  try {
    call();
    ADD_FAILURE() << "expected " << expected.what();
  } catch (const StowmereError& error) {
    EXPECT_EQ(error, expected) << error.what();
  }
}

template <typename Call>
void expectSecurityError(Call call, ProfileStoreSecurityError::Case expected) {
  try {
    call();
    ADD_FAILURE() << "expected a security error";
  } catch (const ProfileStoreSecurityError& error) {
    EXPECT_EQ(error.errorCase(), expected) << error.what();
  }
}

constexpr const char* kLockFile = ".profile-store.lock";

// Every file in a folder, hidden ones included, by name; the lock file, which stays once made,
// aside.
std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != kLockFile) names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ProfileStoreTest : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_ / "Stowmere" / "Profiles"; }
  ProfileStore& store() {
    if (!store_) store_ = std::make_unique<ProfileStore>(fileSystem_, locking_, folder());
    return *store_;
  }
  std::vector<std::string> files() { return filesIn(folder()); }
  std::vector<std::string> names(const std::vector<StowmereProfile>& profiles) {
    std::vector<std::string> result;
    for (const auto& p : profiles) result.push_back(p.name);
    return result;
  }

  TemporaryFolder temp_;
  FaultyFileSystem fileSystem_;
  PosixFileLocking locking_;
  std::unique_ptr<ProfileStore> store_;
};

TEST_F(ProfileStoreTest, CreatesAPrivateFolderAndPrivateFiles) {
  store().save(makeProfile("Work"));
  EXPECT_EQ(fs::status(folder()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder() / "profile-576f726b.json").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

// What others may do with the folder is taken away; nothing is ever given: a folder its owner
// made read-only stays so, and a private folder is left alone.
TEST_F(ProfileStoreTest, TheFoldersModeIsNarrowedNeverWidened) {
  const struct {
    unsigned before;
    unsigned after;
  } cases[] = {{0777, 0700}, {0755, 0700}, {0750, 0700}, {0705, 0700},
               {0555, 0500}, {0700, 0700}, {0500, 0500}};
  fs::create_directories(folder());
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{:o}", c.before));
    ::chmod(folder().c_str(), c.before);
    FaultyFileSystem fileSystem;
    ProfileStore store(fileSystem, locking_, folder());
    EXPECT_EQ(fs::status(folder()).permissions(), static_cast<fs::perms>(c.after));
    EXPECT_EQ(fileSystem.callCount(Op::setPermissions), c.before == c.after ? 0 : 1);
  }
  ::chmod(folder().c_str(), 0700);
}

// A folder the user may only read (made so, or on a disk mounted read-only): listing and showing
// work and change nothing, whether a writer has left its lock file there or not. (The system's
// own refusal to write is tested where the tests don't run as root: tests/cli.)
TEST_F(ProfileStoreTest, ReadingNeedsNoWritePermission) {
  store().save(makeProfile("Work", "2025-01-01T00:00:00Z"));
  store().replace(makeProfile("Work", "2025-02-01T00:00:00Z"));
  store_.reset();
  for (const bool withLockFile : {true, false}) {
    SCOPED_TRACE(withLockFile ? "with the lock file" : "without a lock file");
    ::chmod(folder().c_str(), 0700);
    if (!withLockFile) fs::remove(folder() / kLockFile);
    ::chmod(folder().c_str(), 0500);
    FaultyFileSystem fileSystem;
    ProfileStore readOnly(fileSystem, locking_, folder());
    EXPECT_EQ(names(readOnly.loadProfiles()), std::vector<std::string>{"Work"});
    EXPECT_EQ(readOnly.loadProfile(" Work").capturedAt,
              makeProfile("x", "2025-02-01T00:00:00Z").capturedAt);
    EXPECT_TRUE(readOnly.loadPreviousVersion(makeProfile("Work")));
    EXPECT_EQ(fileSystem.changeCount(), 0);
    EXPECT_EQ(fs::exists(folder() / kLockFile), withLockFile);
    EXPECT_EQ(fs::status(folder()).permissions(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  ::chmod(folder().c_str(), 0700);
}

TEST_F(ProfileStoreTest, RefusesAFolderThatIsALinkOrAFile) {
  fs::create_directories(temp_ / "elsewhere");
  fs::create_directories(folder().parent_path());
  fs::create_directory_symlink(temp_ / "elsewhere", folder());
  // However the path is spelled, the folder itself is checked, not where the link leads.
  for (const char* suffix : {"", "/", "/.", "//", "/./", "/./."}) {
    SCOPED_TRACE(std::string("spelled with \"") + suffix + "\"");
    expectSecurityError([&] { ProfileStore(fileSystem_, locking_, folder().string() + suffix); },
                        ProfileStoreSecurityError::Case::unsafeStorageLocation);
  }
  EXPECT_TRUE(fs::is_empty(temp_ / "elsewhere"));

  testing::writeFile(temp_ / "plain-file", "x");
  expectSecurityError([&] { ProfileStore(fileSystem_, locking_, temp_ / "plain-file"); },
                      ProfileStoreSecurityError::Case::unsafeStorageLocation);
}

TEST_F(ProfileStoreTest, NamesAreNormalizedBeforeTheyBecomeFiles) {
  store().save(makeProfile("  Work \n"));
  EXPECT_THAT(files(), ElementsAre("profile-576f726b.json"));
  EXPECT_THAT(names(store().loadProfiles()), ElementsAre("Work"));

  // Decomposed and composed spellings are one layout.
  store().save(makeProfile("Cafe\u0301"));
  store().save(makeProfile("Caf\u00E9", "2025-04-01T00:00:00Z"));
  EXPECT_THAT(names(store().loadProfiles()), ElementsAre("Caf\u00E9", "Work"));
  EXPECT_EQ(files().size(), 2u);

  expectStowmereError([&] { store().save(makeProfile("a/b")); },
                      StowmereError::of(StowmereError::Case::profileNameInvalid));
}

TEST_F(ProfileStoreTest, ListsOnlyValidRegularLayoutsNewestFirst) {
  store().save(makeProfile("Old", "2024-01-01T00:00:00Z"));
  store().save(makeProfile("New", "2025-06-01T00:00:00Z"));
  store().save(makeProfile("Tie A", "2025-01-01T00:00:00Z"));
  testing::writeFile(folder() / "broken.json", "{ not json");
  testing::writeFile(folder() / "notes.txt", encodeProfile(makeProfile("Text")));
  testing::writeFile(folder() / "upper.JSON", encodeProfile(makeProfile("Upper")));
  testing::writeFile(folder() / ".previous-profile-4f6c64.json", encodeProfile(makeProfile("Old")));
  testing::writeFile(temp_ / "outside.json", encodeProfile(makeProfile("Linked")));
  fs::create_symlink(temp_ / "outside.json", folder() / "linked.json");
  fs::create_directory(folder() / "folder.json");

  const auto profiles = store().loadProfiles();
  EXPECT_THAT(names(profiles), ElementsAre("New", "Tie A", "Old"));
}

// Files that the JSON library itself refuses in other ways than bad syntax: each is that one
// file's failure, and every other layout is still listed, found, saved and switched.
TEST_F(ProfileStoreTest, AFileTheLibraryRefusesHidesNoOtherLayout) {
  const std::string good = encodeProfile(makeProfile("Broken"));
  const struct {
    std::string description;
    std::string text;
  } cases[] = {
      {"number too large", "{\"name\": \"Broken\", \"x\": 1e400}"},
      {"number too large in a frame", good.substr(0, good.find("\"x\": ") + 5) + "1e400" +
                                          good.substr(good.find(',', good.find("\"x\": ")))},
      {"negative number too large", "[-1e999]"},
  };
  store().save(makeProfile("Home", "2025-01-01T00:00:00Z"));
  store().save(makeProfile("Work", "2025-02-01T00:00:00Z"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    testing::writeFile(folder() / "profile-42726f6b656e.json", c.text);
    EXPECT_THROW(decodeProfile(c.text), DecodingError);
    EXPECT_THAT(names(store().loadProfiles()), ElementsAre("Work", "Home"));
    // The lookup by name passes over it, …
    store().replace(makeProfile("Work", "2025-02-01T00:00:00Z"));
    EXPECT_EQ(store().loadPreviousVersion(makeProfile("Work"))->name, "Work");
    // … and so do the scans behind saving and automatic apply.
    store().save(makeProfile("Other", "2024-01-01T00:00:00Z"));
    store().setAutoRestoreEnabled(makeProfile("Home"), true);
    EXPECT_THAT(names(store().loadProfiles()), ElementsAre("Work", "Home", "Other"));
    store().deleteProfile(makeProfile("Other"));
    store().setAutoRestoreEnabled(makeProfile("Home"), false);
  }
}

TEST_F(ProfileStoreTest, EqualDatesKeepTheFoldersOrder) {
  for (const char* name : {"A", "B", "C", "D"}) store().save(makeProfile(name));
  std::vector<std::string> listed;
  for (const auto& file : fileSystem_.listDirectory(folder())) {
    if (file == kLockFile) continue;
    listed.push_back(decodeProfile(testing::readFile(folder() / file)).name);
  }
  EXPECT_EQ(names(store().loadProfiles()), listed);
}

TEST_F(ProfileStoreTest, FileSizeLimitIsFiveMebibytes) {
  const auto padTo = [](std::string text, std::size_t size) {
    text.append(size - text.size(), ' ');  // white space after the document is still valid JSON
    return text;
  };
  store().save(makeProfile("Edge"));
  testing::writeFile(folder() / "profile-45646765.json",
                     padTo(encodeProfile(makeProfile("Edge")), ProfileStore::kMaximumFileSize));
  EXPECT_THAT(names(store().loadProfiles()), ElementsAre("Edge"));

  testing::writeFile(folder() / "profile-45646765.json",
                     padTo(encodeProfile(makeProfile("Edge")), ProfileStore::kMaximumFileSize + 1));
  EXPECT_TRUE(store().loadProfiles().empty());
  // Read directly, the oversized file is refused rather than skipped.
  testing::writeFile(folder() / ".previous-profile-45646765.json",
                     padTo(encodeProfile(makeProfile("Edge")), ProfileStore::kMaximumFileSize + 1));
  expectSecurityError([&] { store().loadPreviousVersion(makeProfile("Edge")); },
                      ProfileStoreSecurityError::Case::unsafeProfileFile);
}

TEST_F(ProfileStoreTest, RefusesToWriteALayoutTooLargeToReadBack) {
  StowmereProfile huge = makeProfile("Huge");
  huge.placements.front().title.assign(ProfileStore::kMaximumFileSize, 'x');
  expectSecurityError([&] { store().save(huge); },
                      ProfileStoreSecurityError::Case::unsafeProfileFile);
  EXPECT_TRUE(files().empty());

  store().save(makeProfile("Huge"));
  const std::string before = testing::readFile(folder() / "profile-48756765.json");
  expectSecurityError([&] { store().replace(huge); },
                      ProfileStoreSecurityError::Case::unsafeProfileFile);
  EXPECT_EQ(testing::readFile(folder() / "profile-48756765.json"), before);
  EXPECT_THAT(files(), ElementsAre("profile-48756765.json"));
}

// A compact file within the limit grows past it once pretty printed. Updating keeps it as the
// previous version byte for byte, so it stays readable; renaming has to write it again (the name
// is inside), which is refused before anything changes, naming the file that can't be carried.
TEST_F(ProfileStoreTest, APreviousVersionTooLargeToWriteAgainIsRefusedByName) {
  // As many windows as fit in the limit written compactly (without any white space).
  StowmereProfile compact = makeProfile("Big", "2025-01-01T00:00:00Z");
  const WindowPlacement window = compact.placements.front();
  const auto compactSize = [&](std::size_t windows) {
    compact.placements.assign(windows, window);
    return profileToJson(compact).dump().size();
  };
  const std::size_t base = compactSize(1);
  const std::size_t each = compactSize(2) - base;
  compactSize(1 + (ProfileStore::kMaximumFileSize - base) / each);
  const std::string text = profileToJson(compact).dump();
  ASSERT_LE(text.size(), ProfileStore::kMaximumFileSize);
  ASSERT_GT(encodeProfile(compact).size(), ProfileStore::kMaximumFileSize);

  store();
  testing::writeFile(folder() / "profile-426967.json", text);
  store().replace(makeProfile("Big", "2025-02-01T00:00:00Z"));
  EXPECT_EQ(testing::readFile(folder() / ".previous-profile-426967.json"), text);
  EXPECT_EQ(store().loadPreviousVersion(makeProfile("Big")), compact);

  const std::string current = testing::readFile(folder() / "profile-426967.json");
  try {
    store().rename(makeProfile("Big"), "Small");
    ADD_FAILURE() << "expected a refusal";
  } catch (const ProfileStoreSecurityError& error) {
    const std::string file = (folder() / ".previous-profile-426967.json").string();
    EXPECT_EQ(error, ProfileStoreSecurityError(ProfileStoreSecurityError::Case::unsafeProfileFile,
                                               file, ProfileStoreSecurityError::Cause::tooLarge));
    EXPECT_EQ(error.errorDescription(),
              "Stowmere blocked the layout file “" + file + "” because it’s too large.");
  }
  EXPECT_THAT(files(), ElementsAre(".previous-profile-426967.json", "profile-426967.json"));
  EXPECT_EQ(testing::readFile(folder() / ".previous-profile-426967.json"), text);
  EXPECT_EQ(testing::readFile(folder() / "profile-426967.json"), current);
}

TEST_F(ProfileStoreTest, ReplaceKeepsExactlyOnePreviousVersion) {
  StowmereProfile first = makeProfile("Work", "2025-01-01T00:00:00Z");
  store().save(first);
  store().save(first);
  EXPECT_THAT(files(), ElementsAre("profile-576f726b.json"));
  EXPECT_FALSE(store().loadPreviousVersion(first));

  StowmereProfile second = makeProfile("Work", "2025-02-01T00:00:00Z");
  StowmereProfile third = makeProfile("Work", "2025-03-01T00:00:00Z");
  store().replace(second);
  store().replace(third);
  EXPECT_THAT(files(), ElementsAre(".previous-profile-576f726b.json", "profile-576f726b.json"));
  EXPECT_EQ(store().loadPreviousVersion(third), second);
  EXPECT_EQ(store().loadProfiles(), std::vector<StowmereProfile>{third});

  expectStowmereError([&] { store().replace(makeProfile(" Absent ")); },
                      StowmereError::profileNotFound(" Absent "));
  // Layouts are what the user keeps: every write and every move is flushed to the disk.
  EXPECT_FALSE(fileSystem_.writeDurabilities().empty());
  EXPECT_THAT(fileSystem_.writeDurabilities(), ::testing::Each(WriteDurability::durable));
}

TEST_F(ProfileStoreTest, RestoringThePreviousVersionTwiceSwapsBack) {
  StowmereProfile older = makeProfile("Work", "2025-01-01T00:00:00Z");
  StowmereProfile newer = makeProfile("Work", "2025-02-01T00:00:00Z");
  store().save(older);
  store().replace(newer);

  EXPECT_EQ(store().restorePreviousVersion(newer), older);
  EXPECT_EQ(store().loadProfiles().front(), older);
  EXPECT_EQ(store().restorePreviousVersion(older), newer);
  EXPECT_EQ(store().loadProfiles().front(), newer);
  EXPECT_EQ(store().loadPreviousVersion(newer), older);

  store().save(makeProfile("Lonely"));
  expectStowmereError([&] { store().restorePreviousVersion(makeProfile("Lonely")); },
                      StowmereError::profileNotFound("Lonely"));
}

TEST_F(ProfileStoreTest, RestoredVersionKeepsAutomaticApplyOnlyForTheSameDisplays) {
  const struct {
    std::string description;
    std::vector<std::string> previousDisplays;
    bool expected;
  } cases[] = {{"same displays", {"DISPLAY-A"}, true}, {"other displays", {"DISPLAY-B"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    store().save(makeProfile("Work", "2025-01-01T00:00:00Z", c.previousDisplays));
    StowmereProfile current = makeProfile("Work", "2025-02-01T00:00:00Z", {"DISPLAY-A"});
    store().replace(current);
    store().setAutoRestoreEnabled(current, true);
    EXPECT_EQ(store().restorePreviousVersion(current).autoRestoreEnabled, c.expected);
    EXPECT_EQ(store().loadProfiles().front().autoRestoreEnabled, c.expected);
    store().deleteProfile(current);
  }
}

TEST_F(ProfileStoreTest, AutomaticApplyIsExclusivePerDisplaySet) {
  store().save(makeProfile("A", "2025-01-01T00:00:00Z", {"D1", "D2"}));
  StowmereProfile b = makeProfile("B", "2025-01-02T00:00:00Z", {"D2", "D1"});
  b.autoRestoreEnabled = true;
  store().save(b);
  StowmereProfile c = makeProfile("C", "2025-01-03T00:00:00Z", {"D1"});
  c.autoRestoreEnabled = true;
  store().save(c);

  store().setAutoRestoreEnabled(makeProfile("A"), true);
  std::map<std::string, bool> flags;
  for (const auto& p : store().loadProfiles()) flags[p.name] = p.autoRestoreEnabled;
  EXPECT_EQ(flags, (std::map<std::string, bool>{{"A", true}, {"B", false}, {"C", true}}));

  store().setAutoRestoreEnabled(makeProfile("A"), false);
  EXPECT_FALSE(store().loadProfiles().back().autoRestoreEnabled);
}

TEST_F(ProfileStoreTest, AutomaticApplyNeedsDisplayEntries) {
  store().save(makeProfile("Legacy", "2025-01-01T00:00:00Z", {}));
  expectStowmereError([&] { store().setAutoRestoreEnabled(makeProfile("Legacy"), true); },
                      StowmereError::of(StowmereError::Case::profileRequiresUpdateForAutomation));
  store().setAutoRestoreEnabled(makeProfile("Legacy"), false);  // turning off is always allowed
  expectStowmereError([&] { store().setAutoRestoreEnabled(makeProfile("Nope"), false); },
                      StowmereError::profileNotFound("Nope"));
}

TEST_F(ProfileStoreTest, FindsALayoutByContentAndMovesItToItsDerivedName) {
  store();
  testing::writeFile(folder() / "old.json", encodeProfile(makeProfile("Work")));
  store().replace(makeProfile("Work", "2025-05-05T00:00:00Z"));
  EXPECT_THAT(files(), ElementsAre(".previous-profile-576f726b.json", "profile-576f726b.json"));
  EXPECT_EQ(store().loadProfiles().size(), 1u);
}

TEST_F(ProfileStoreTest, SaveRefusesATargetFileHoldingAnotherLayout) {
  store();
  testing::writeFile(folder() / "profile-576f726b.json", encodeProfile(makeProfile("Other")));
  expectStowmereError([&] { store().save(makeProfile(" Work")); },
                      StowmereError::profileAlreadyExists("Work"));
  EXPECT_EQ(decodeProfile(testing::readFile(folder() / "profile-576f726b.json")).name, "Other");
}

TEST_F(ProfileStoreTest, SavingANewLayoutRefusesANameThatIsTaken) {
  store().saveNew(makeProfile("Caf\u00E9", "2025-01-01T00:00:00Z"));
  const auto before = files();
  // Any spelling that normalizes to the stored name is the same name.
  for (const char* name : {"Caf\u00E9", " Cafe\u0301 "}) {
    expectStowmereError([&] { store().saveNew(makeProfile(name, "2025-02-01T00:00:00Z")); },
                        StowmereError::profileAlreadyExists("Caf\u00E9"));
  }
  EXPECT_EQ(files(), before);
  EXPECT_EQ(store().loadProfiles().front().capturedAt,
            makeProfile("x", "2025-01-01T00:00:00Z").capturedAt);
  EXPECT_FALSE(store().loadPreviousVersion(makeProfile("Caf\u00E9")));
  store().saveNew(makeProfile("Other"));
  EXPECT_EQ(store().loadProfiles().size(), 2u);
}

// Another tool may write a name that is not in normalized form; it is the same name all the same.
TEST_F(ProfileStoreTest, SavingANewLayoutRefusesATakenNameWrittenUnnormalized) {
  const struct {
    std::string description;
    std::string file;
    std::string storedName;
  } cases[] = {
      {"leading space at the derived file", "profile-576f726b.json", " Work"},
      {"line break in a file of another name", "work.json", "Work\n"},
      {"decomposed accent", "profile-576f726b.json", "Wo\u0308rk"},
  };
  store();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    StowmereProfile stored = makeProfile(c.storedName, "2025-01-01T00:00:00Z");
    testing::writeFile(folder() / c.file, encodeProfile(stored));
    const std::string wanted = trimmedComposed(c.storedName);
    expectStowmereError([&] { store().saveNew(makeProfile(wanted, "2025-02-01T00:00:00Z")); },
                        StowmereError::profileAlreadyExists(wanted));
    EXPECT_EQ(decodeProfile(testing::readFile(folder() / c.file)), stored);
    EXPECT_THAT(files(), ElementsAre(c.file));
    fs::remove(folder() / c.file);
  }
}

TEST_F(ProfileStoreTest, RenameMovesTheLayoutAndItsPreviousVersion) {
  store().save(makeProfile("Work", "2025-01-01T00:00:00Z"));
  store().replace(makeProfile("Work", "2025-02-01T00:00:00Z"));

  store().rename(makeProfile("Work", "2025-02-01T00:00:00Z"), "work");
  EXPECT_THAT(files(), ElementsAre(".previous-profile-776f726b.json", "profile-776f726b.json"));
  EXPECT_EQ(store().loadPreviousVersion(makeProfile("work"))->name, "work");

  // The same name with white space around it rewrites the same file and deletes nothing.
  store().rename(makeProfile("work", "2025-02-01T00:00:00Z"), "  work  ");
  EXPECT_THAT(files(), ElementsAre(".previous-profile-776f726b.json", "profile-776f726b.json"));
}

// A rename writes both versions again: their dates must come back as they were, whatever year.
TEST_F(ProfileStoreTest, RenameKeepsDatesOfAnyYear) {
  for (const char* date : {"0001-01-01T00:00:00Z", "1677-09-21T00:00:00Z", "2262-04-12T00:00:00Z",
                           "2500-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}) {
    SCOPED_TRACE(date);
    store().save(makeProfile("Old", "1600-06-01T12:00:00Z"));
    store().replace(makeProfile("Old", date));
    store().rename(makeProfile("Old", date), "New");
    EXPECT_EQ(store().loadProfiles(), std::vector<StowmereProfile>{makeProfile("New", date)});
    EXPECT_THAT(testing::readFile(folder() / "profile-4e6577.json"),
                ::testing::HasSubstr(std::string("\"capturedAt\": \"") + date + "\""));
    EXPECT_EQ(store().loadPreviousVersion(makeProfile("New"))->capturedAt,
              makeProfile("x", "1600-06-01T12:00:00Z").capturedAt);
    store().deleteProfile(makeProfile("New"));
  }
}

TEST_F(ProfileStoreTest, RenameRefusesATakenNameAndAMissingLayout) {
  store().save(makeProfile("Home"));
  store().save(makeProfile("Work"));
  expectStowmereError([&] { store().rename(makeProfile("Work"), " Home"); },
                      StowmereError::profileAlreadyExists("Home"));
  expectStowmereError([&] { store().rename(makeProfile("Gone"), "Other"); },
                      StowmereError::profileNotFound("Gone"));
  expectStowmereError([&] { store().rename(makeProfile("Work"), "Bad.Name"); },
                      StowmereError::of(StowmereError::Case::profileNameInvalid));
  EXPECT_THAT(names(store().loadProfiles()), UnorderedElementsAre("Home", "Work"));
}

TEST_F(ProfileStoreTest, DeleteRemovesBothVersions) {
  store().save(makeProfile("Work"));
  store().replace(makeProfile("Work"));
  store().save(makeProfile("Keep"));
  store().deleteProfile(makeProfile(" Work"));
  EXPECT_THAT(files(), ElementsAre("profile-4b656570.json"));
  expectStowmereError([&] { store().deleteProfile(makeProfile("Work")); },
                      StowmereError::profileNotFound("Work"));
}

TEST_F(ProfileStoreTest, PreviousVersionNamingAnotherLayoutIsRefused) {
  store().save(makeProfile("Work"));
  testing::writeFile(folder() / ".previous-profile-576f726b.json",
                     encodeProfile(makeProfile("Evil")));
  expectSecurityError([&] { store().loadPreviousVersion(makeProfile("Work")); },
                      ProfileStoreSecurityError::Case::unsafeProfileFile);
}

TEST_F(ProfileStoreTest, ALinkedLayoutFileIsNeitherReadNorOverwritten) {
  store();
  testing::writeFile(temp_ / "target.json", encodeProfile(makeProfile("Work")));
  fs::create_symlink(temp_ / "target.json", folder() / "profile-576f726b.json");
  expectSecurityError([&] { store().save(makeProfile("Work")); },
                      ProfileStoreSecurityError::Case::unsafeProfileFile);
  EXPECT_EQ(decodeProfile(testing::readFile(temp_ / "target.json")).name, "Work");
  EXPECT_TRUE(fs::is_symlink(folder() / "profile-576f726b.json"));
}

// A write that fails at any step leaves the old content and no temporary file behind.
TEST_F(ProfileStoreTest, AFailedWriteLeavesTheOldContent) {
  const struct {
    std::string description;
    Op operation;
  } cases[] = {{"create", Op::createFile}, {"move", Op::moveReplacing}};
  store().save(makeProfile("Work", "2025-01-01T00:00:00Z"));
  const std::string before = testing::readFile(folder() / "profile-576f726b.json");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    fileSystem_.failNext(c.operation);
    EXPECT_THROW(store().save(makeProfile("Work", "2025-09-09T00:00:00Z")), Failure);
    EXPECT_EQ(testing::readFile(folder() / "profile-576f726b.json"), before);
    EXPECT_THAT(files(), ElementsAre("profile-576f726b.json"));
  }
}

// A full disk is said in so many words, with the file that couldn't be saved; other causes are
// named with the file too.
TEST_F(ProfileStoreTest, AFailedWriteNamesItsCauseAndItsFile) {
  const std::string file = (folder() / "profile-576f726b.json").string();
  const struct {
    int errorNumber;
    std::string description;
  } cases[] = {
      {ENOSPC, "The disk is full. “" + file + "” couldn’t be saved."},
      {EDQUOT, "The disk is full. “" + file + "” couldn’t be saved."},
      {EIO, "“" + file + "” couldn’t be saved: " + std::strerror(EIO) + "."},
  };
  store();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.errorNumber));
    fileSystem_.failNext(Op::createFile, 1, c.errorNumber);
    try {
      store().save(makeProfile("Work"));
      ADD_FAILURE() << "expected a failure";
    } catch (const FileWriteError& error) {
      EXPECT_EQ(error.errorDescription(), c.description);
      EXPECT_THAT(error.detail(), ::testing::HasSubstr(std::strerror(c.errorNumber)));
    }
    EXPECT_TRUE(files().empty());
  }
}

TEST_F(ProfileStoreTest, FailuresOfTheSystemArePassedOnWithTheirDescription) {
  store().save(makeProfile("Work"));
  fileSystem_.failNext(Op::listDirectory, 1, EACCES);
  try {
    store().loadProfiles();
    ADD_FAILURE() << "expected a failure";
  } catch (const SystemError& error) {
    EXPECT_EQ(error.errorNumber(), EACCES);
    EXPECT_THAT(error.errorDescription(), ::testing::HasSubstr(std::strerror(EACCES)));
  }
  // A failed delete leaves the layout in place.
  fileSystem_.failNext(Op::remove, 1, EPERM);
  EXPECT_THROW(store().deleteProfile(makeProfile("Work")), SystemError);
  EXPECT_EQ(store().loadProfiles().size(), 1u);
}

// A layout file its user can't read (mode 000, a failing disk) doesn't vanish: the listing names
// it, asking for it by name gives the failure with the file, and it is never overwritten as if
// it weren't there. It can still be deleted.
TEST_F(ProfileStoreTest, AFileThatCantBeReadIsNamedNotHidden) {
  store().save(makeProfile("Work", "2025-01-01T00:00:00Z"));
  store().save(makeProfile("Home", "2025-02-01T00:00:00Z"));
  const fs::path work = folder() / "profile-576f726b.json";
  fileSystem_.failReading(work, EACCES);

  const ProfileListing listing = store().listProfiles();
  EXPECT_THAT(names(listing.profiles), ElementsAre("Home"));
  ASSERT_EQ(listing.unreadable.size(), 1u);
  EXPECT_EQ(listing.unreadable[0].path, work);
  EXPECT_EQ(listing.unreadable[0].name, "Work");
  EXPECT_THAT(listing.unreadable[0].reason, ::testing::HasSubstr(work.string()));
  EXPECT_THAT(listing.unreadable[0].reason, ::testing::HasSubstr(std::strerror(EACCES)));

  for (const auto& [description, call] : std::vector<std::pair<std::string, std::function<void()>>>{
           {"load", [&] { store().loadProfile("Work"); }},
           {"save as new", [&] { store().saveNew(makeProfile("Work")); }},
           {"update", [&] { store().replace(makeProfile("Work")); }},
           {"rename", [&] { store().rename(makeProfile("Work"), "Office"); }},
       }) {
    SCOPED_TRACE(description);
    try {
      call();
      ADD_FAILURE() << "expected the read failure";
    } catch (const SystemError& error) {
      EXPECT_EQ(error.errorNumber(), EACCES);
      EXPECT_THAT(error.errorDescription(), ::testing::HasSubstr(work.string()));
    }
  }
  EXPECT_THAT(files(), ElementsAre("profile-486f6d65.json", "profile-576f726b.json"));
  store().deleteProfile(makeProfile("Work"));
  EXPECT_THAT(files(), ElementsAre("profile-486f6d65.json"));
}

// Updating keeps the automatic mark the layout has on disk, whatever the copy it is given says
// (that copy may have been read before another process changed the mark), and takes the new
// display set from any other automatic layout in the same step.
TEST_F(ProfileStoreTest, UpdateKeepsTheStoredAutomaticMark) {
  const struct {
    std::string description;
    bool stored;
    bool inCopy;
    std::vector<std::string> newDisplays;
    bool expected;
  } cases[] = {
      {"marked, the copy says not", true, false, {"DISPLAY-B"}, true},
      {"not marked, the copy says so", false, true, {"DISPLAY-B"}, false},
      {"marked, the new content has no displays", true, true, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    for (const auto& file : fs::directory_iterator(store().directory())) fs::remove(file.path());
    store().save(makeProfile("Work", "2025-01-01T00:00:00Z", {"DISPLAY-A"}));
    if (c.stored) store().setAutoRestoreEnabled(makeProfile("Work"), true);
    store().save(makeProfile("Other", "2024-01-01T00:00:00Z", {"DISPLAY-B"}));
    store().setAutoRestoreEnabled(makeProfile("Other"), true);

    StowmereProfile copy = makeProfile("Work", "2025-02-01T00:00:00Z", c.newDisplays);
    copy.autoRestoreEnabled = c.inCopy;
    EXPECT_EQ(store().replace(copy).autoRestoreEnabled, c.expected);
    std::map<std::string, bool> marks;
    for (const auto& p : store().loadProfiles()) marks[p.name] = p.autoRestoreEnabled;
    EXPECT_EQ(marks, (std::map<std::string, bool>{{"Work", c.expected}, {"Other", !c.expected}}));
    EXPECT_EQ(store().loadPreviousVersion(copy)->autoRestoreEnabled, c.stored);
  }
}

// Renaming moves the layout as stored: an update made since the caller read it is kept.
TEST_F(ProfileStoreTest, RenameMovesTheStoredContentNotTheCallersCopy) {
  const StowmereProfile stale = makeProfile("Work", "2025-01-01T00:00:00Z");
  store().save(stale);
  StowmereProfile updated = store().replace(makeProfile("Work", "2025-02-01T00:00:00Z"));
  store().setAutoRestoreEnabled(updated, true);
  store().rename(stale, "Office");
  StowmereProfile expected = updated;
  expected.name = "Office";
  expected.autoRestoreEnabled = true;
  EXPECT_EQ(store().loadProfiles(), std::vector<StowmereProfile>{expected});
  EXPECT_EQ(store().loadPreviousVersion(expected)->capturedAt, stale.capturedAt);
}

// A previous version whose layout is gone (left by an older version of this program, or put
// there by hand) is no history of the next layout of that name: it goes when that layout comes.
TEST_F(ProfileStoreTest, ANewLayoutDoesNotAdoptAnOrphanedPreviousVersion) {
  const struct {
    std::string description;
    std::function<void(ProfileStore&)> comes;
  } cases[] = {
      {"saved as new", [](ProfileStore& s) { s.saveNew(makeProfile("Work")); }},
      {"saved", [](ProfileStore& s) { s.save(makeProfile("Work")); }},
      {"renamed to it",
       [](ProfileStore& s) {
         s.save(makeProfile("Home"));
         s.rename(makeProfile("Home"), "Work");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    for (const auto& file : fs::directory_iterator(store().directory())) fs::remove(file.path());
    testing::writeFile(folder() / ".previous-profile-576f726b.json",
                       encodeProfile(makeProfile("Work", "2020-01-01T00:00:00Z")));
    c.comes(store());
    EXPECT_FALSE(store().loadPreviousVersion(makeProfile("Work")));
    expectStowmereError([&] { store().restorePreviousVersion(makeProfile("Work")); },
                        StowmereError::profileNotFound("Work"));
    EXPECT_THAT(files(), ElementsAre("profile-576f726b.json"));
  }
}

// A FileLocking that lets a test look at the folder when the lock is taken and when it is given
// back.
class ObservedLocking final : public FileLocking {
 public:
  std::function<void()> taken, released;

  FileLock lockExclusively(const fs::path& path) override {
    return observed(real_.lockExclusively(path));
  }
  FileLock lockShared(const fs::path& path) override { return observed(real_.lockShared(path)); }

 private:
  class Observed final : public FileLock::Holding {
   public:
    Observed(FileLock lock, std::function<void()> released)
        : lock_(std::move(lock)), released_(std::move(released)) {}
    ~Observed() override {
      if (released_) released_();
    }

   private:
    FileLock lock_;
    std::function<void()> released_;
  };
  FileLock observed(FileLock lock) {
    if (taken) taken();
    return FileLock(std::make_unique<Observed>(std::move(lock), released));
  }
  PosixFileLocking real_;
};

// Temporary files of writes that never finished go at the start, and only those: of our own
// name, and only while the lock is held (a writer in another process stages its files under the
// lock, so any there while it is ours are stale).
TEST_F(ProfileStoreTest, TheStartRemovesStaleTemporaryFilesUnderTheLock) {
  store().save(makeProfile("Work"));
  store_.reset();
  const std::vector<std::string> stale = {
      ".profile-write-0F6C8D8E-3C0B-4E0B-9A55-23F0B7A1C2D4.tmp",
      ".profile-write-AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE.tmp"};
  const std::vector<std::string> kept = {
      ".profile-write-not-a-uuid.tmp", ".profile-write-0f6c8d8e-3c0b-4e0b-9a55-23f0b7a1c2d4.tmp",
      ".other-0F6C8D8E-3C0B-4E0B-9A55-23F0B7A1C2D4.tmp", "notes.tmp"};
  for (const auto& name : stale) testing::writeFile(folder() / name, "half a layo");
  for (const auto& name : kept) testing::writeFile(folder() / name, "x");
  fs::create_directory(folder() / ".profile-write-11111111-2222-4333-8444-555555555555.tmp");

  ObservedLocking locking;
  std::vector<std::string> atTaking, atRelease;
  locking.taken = [&] { atTaking = files(); };
  locking.released = [&] { atRelease = files(); };
  ProfileStore started(fileSystem_, locking, folder());
  for (const auto& name : stale) {
    EXPECT_THAT(atTaking, ::testing::Contains(name));
    EXPECT_THAT(atRelease, ::testing::Not(::testing::Contains(name)));
  }
  std::vector<std::string> expected = kept;
  expected.push_back(".profile-write-11111111-2222-4333-8444-555555555555.tmp");
  expected.push_back("profile-576f726b.json");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(), expected);
}

// Every change the store makes, on a folder with a bit of everything: for each, the folder before
// and after it is known from a run without faults. Then the process is stopped at each file
// change in turn (the next start must find the folder as before or as after), and each file
// change fails in turn with a full disk and with an I/O error (the operation reports the failure
// and leaves the folder as before, or reports nothing and leaves it as after).
class AllOrNothingTest : public ::testing::Test {
 protected:
  // The layout files of a folder (no lock, journal or temporary files), with their bytes.
  using Contents = std::map<std::string, std::string>;
  static Contents layoutFilesOf(const fs::path& folder) {
    Contents contents;
    for (const auto& name : filesIn(folder)) {
      if (name.ends_with(".tmp") || name == ".profile-changes.json") continue;
      contents[name] = testing::readFile(folder / name);
    }
    return contents;
  }

  void SetUp() override {
    FaultyFileSystem fileSystem;
    ProfileStore store(fileSystem, locking_, fixture());
    store.save(makeProfile("Work", "2025-01-01T00:00:00Z", {"DISPLAY-A"}));
    store.replace(makeProfile("Work", "2025-02-01T00:00:00Z", {"DISPLAY-A"}));
    store.setAutoRestoreEnabled(makeProfile("Work"), true);
    store.save(makeProfile("Home", "2025-03-01T00:00:00Z", {"DISPLAY-B"}));
    store.setAutoRestoreEnabled(makeProfile("Home"), true);
    store.save(makeProfile("Desk", "2025-04-01T00:00:00Z", {"DISPLAY-A"}));
    // A layout copied in under a name of its own, and a previous version whose layout is gone.
    testing::writeFile(fixture() / "hand.json",
                       encodeProfile(makeProfile("Hand", "2025-05-01T00:00:00Z")));
    testing::writeFile(fixture() / ".previous-profile-476f6e65.json",
                       encodeProfile(makeProfile("Gone", "2020-01-01T00:00:00Z")));
  }

  fs::path fixture() const { return temp_ / "fixture"; }
  // A copy of the fixture, and a store on it over `fileSystem`.
  fs::path copyOfFixture(const std::string& name) {
    const fs::path copy = temp_ / name;
    fs::copy(fixture(), copy);
    return copy;
  }

  struct Operation {
    std::string description;
    std::function<void(ProfileStore&)> run;
  };
  static std::vector<Operation> operations() {
    return {
        {"update", [](ProfileStore& s) { s.replace(makeProfile("Work", "2025-06-01T00:00:00Z")); }},
        {"update onto another automatic layout's displays",
         [](ProfileStore& s) {
           s.replace(makeProfile("Work", "2025-06-01T00:00:00Z", {"DISPLAY-B"}));
         }},
        {"update a layout filed under another name",
         [](ProfileStore& s) { s.replace(makeProfile("Hand", "2025-06-01T00:00:00Z")); }},
        {"rename with its previous version",
         [](ProfileStore& s) { s.rename(makeProfile("Work"), "Office"); }},
        {"rename onto an orphaned previous version",
         [](ProfileStore& s) { s.rename(makeProfile("Desk"), "Gone"); }},
        {"rename a layout filed under another name",
         [](ProfileStore& s) { s.rename(makeProfile("Hand"), "Handy"); }},
        {"delete with its previous version",
         [](ProfileStore& s) { s.deleteProfile(makeProfile("Work")); }},
        {"delete", [](ProfileStore& s) { s.deleteProfile(makeProfile("Home")); }},
        {"recover", [](ProfileStore& s) { s.restorePreviousVersion(makeProfile("Work")); }},
        {"automatic on, taken from another layout",
         [](ProfileStore& s) { s.setAutoRestoreEnabled(makeProfile("Desk"), true); }},
        {"automatic off",
         [](ProfileStore& s) { s.setAutoRestoreEnabled(makeProfile("Home"), false); }},
        {"save a new layout over an orphaned previous version",
         [](ProfileStore& s) { s.saveNew(makeProfile("Gone", "2025-06-01T00:00:00Z")); }},
        {"save a layout filed under another name",
         [](ProfileStore& s) { s.save(makeProfile("Hand", "2025-06-01T00:00:00Z")); }},
        {"save over a layout",
         [](ProfileStore& s) { s.save(makeProfile("Desk", "2025-06-01T00:00:00Z")); }},
    };
  }

  // What the next start finds; it must leave no journal and no temporary file behind.
  Contents afterTheNextStart(const fs::path& folder) {
    PosixFileSystem fileSystem;
    ProfileStore next(fileSystem, locking_, folder);
    for (const auto& name : filesIn(folder)) {
      EXPECT_FALSE(name.ends_with(".tmp") || name == ".profile-changes.json") << name;
    }
    return layoutFilesOf(folder);
  }

  TemporaryFolder temp_;
  PosixFileLocking locking_;
};

TEST_F(AllOrNothingTest, EveryChangeIsMadeWholeOrNotAtAll) {
  const Contents before = layoutFilesOf(fixture());
  int run = 0;
  for (const auto& operation : operations()) {
    SCOPED_TRACE(operation.description);
    const fs::path clean = copyOfFixture("run-" + std::to_string(run++));
    FaultyFileSystem counting;
    ProfileStore store(counting, locking_, clean);
    const int start = counting.changeCount();
    operation.run(store);
    const int changes = counting.changeCount() - start;
    const Contents after = layoutFilesOf(clean);
    ASSERT_NE(after, before);
    EXPECT_EQ(afterTheNextStart(clean), after);

    for (int change = 1; change <= changes; ++change) {
      SCOPED_TRACE("change " + std::to_string(change) + " of " + std::to_string(changes));
      {
        SCOPED_TRACE("the process stops");
        const fs::path folder = copyOfFixture("run-" + std::to_string(run++));
        FaultyFileSystem fileSystem;
        {
          ProfileStore dying(fileSystem, locking_, folder);
          fileSystem.crashAtChange(change);
          try {
            operation.run(dying);
          } catch (const Failure&) {
            // The process is gone: what it reports is heard by no one.
          }
        }
        ASSERT_TRUE(fileSystem.crashed());
        const Contents found = afterTheNextStart(folder);
        EXPECT_TRUE(found == before || found == after);
      }
      for (const int errorNumber : {ENOSPC, EIO}) {
        SCOPED_TRACE(std::string("the change fails: ") + std::strerror(errorNumber));
        const fs::path folder = copyOfFixture("run-" + std::to_string(run++));
        FaultyFileSystem fileSystem;
        ProfileStore failing(fileSystem, locking_, folder);
        fileSystem.failChange(change, errorNumber);
        bool failed = false;
        try {
          operation.run(failing);
        } catch (const Failure& error) {
          failed = true;
          // The failure says what it was and where.
          const std::string description = error.errorDescription();
          EXPECT_THAT(description, ::testing::HasSubstr(folder.string()));
          EXPECT_THAT(description,
                      ::testing::AnyOf(::testing::HasSubstr(std::strerror(errorNumber)),
                                       ::testing::StartsWith("The disk is full.")));
        }
        EXPECT_EQ(layoutFilesOf(folder), failed ? before : after);
        EXPECT_EQ(afterTheNextStart(folder), failed ? before : after);
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace stowmere

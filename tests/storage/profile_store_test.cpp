#include "storage/profile_store.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "model/errors.h"
#include "model/iso8601.h"
#include "model/profile_json.h"
#include "model/profile_name.h"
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

class ProfileStoreTest : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_ / "Stowmere" / "Profiles"; }
  ProfileStore& store() {
    if (!store_) store_ = std::make_unique<ProfileStore>(fileSystem_, folder());
    return *store_;
  }
  // Every file in the folder, hidden ones included, by name.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> names(const std::vector<StowmereProfile>& profiles) {
    std::vector<std::string> result;
    for (const auto& p : profiles) result.push_back(p.name);
    return result;
  }

  TemporaryFolder temp_;
  FaultyFileSystem fileSystem_;
  std::unique_ptr<ProfileStore> store_;
};

TEST_F(ProfileStoreTest, CreatesAPrivateFolderAndPrivateFiles) {
  store().save(makeProfile("Work"));
  EXPECT_EQ(fs::status(folder()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder() / "profile-576f726b.json").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileStoreTest, TightensAnExistingFoldersPermissions) {
  fs::create_directories(folder());
  fs::permissions(folder(), fs::perms::all);
  store();
  EXPECT_EQ(fs::status(folder()).permissions(), fs::perms::owner_all);
}

TEST_F(ProfileStoreTest, RefusesAFolderThatIsALinkOrAFile) {
  fs::create_directories(temp_ / "elsewhere");
  fs::create_directories(folder().parent_path());
  fs::create_directory_symlink(temp_ / "elsewhere", folder());
  // However the path is spelled, the folder itself is checked, not where the link leads.
  for (const char* suffix : {"", "/", "/.", "//", "/./", "/./."}) {
    SCOPED_TRACE(std::string("spelled with \"") + suffix + "\"");
    expectSecurityError([&] { ProfileStore(fileSystem_, folder().string() + suffix); },
                        ProfileStoreSecurityError::Case::unsafeStorageLocation);
  }
  EXPECT_TRUE(fs::is_empty(temp_ / "elsewhere"));

  testing::writeFile(temp_ / "plain-file", "x");
  expectSecurityError([&] { ProfileStore(fileSystem_, temp_ / "plain-file"); },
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

// A compact file within the limit that grows past it once pretty printed can't become a previous
// version: the operation is refused and nothing on disk changes.
TEST_F(ProfileStoreTest, RefusesAPreviousVersionTooLargeToReadBack) {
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

  const struct {
    std::string description;
    std::function<void(ProfileStore&)> operation;
  } cases[] = {
      {"replace", [](ProfileStore& s) { s.replace(makeProfile("Big", "2025-02-01T00:00:00Z")); }},
      {"rename", [](ProfileStore& s) { s.rename(makeProfile("Small"), "Big"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    for (const auto& file : fs::directory_iterator(store().directory())) fs::remove(file.path());
    if (c.description == "rename") {
      // The compact file is the previous version of the layout being renamed.
      testing::writeFile(folder() / "profile-536d616c6c.json", encodeProfile(makeProfile("Small")));
      StowmereProfile previous = compact;
      previous.name = "Small";
      testing::writeFile(folder() / ".previous-profile-536d616c6c.json",
                         profileToJson(previous).dump());
    } else {
      testing::writeFile(folder() / "profile-426967.json", text);
    }
    const auto before = files();
    std::vector<std::string> contents;
    for (const auto& file : before) contents.push_back(testing::readFile(folder() / file));
    expectSecurityError([&] { c.operation(store()); },
                        ProfileStoreSecurityError::Case::unsafeProfileFile);
    EXPECT_EQ(files(), before);
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(testing::readFile(folder() / before[i]), contents[i]) << before[i];
    }
  }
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
    current.autoRestoreEnabled = true;
    store().replace(current);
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

// Replacing and renaming write two files. Whichever step fails, the failure is reported and no
// layout is lost: the current content still reads back, with a previous version.
TEST_F(ProfileStoreTest, AnOperationFailingPartWayLosesNothing) {
  const StowmereProfile older = makeProfile("Work", "2025-01-01T00:00:00Z");
  const StowmereProfile current = makeProfile("Work", "2025-02-01T00:00:00Z");
  const struct {
    std::string description;
    Op operation;
    int skip;
    int errorNumber;
    std::function<void(ProfileStore&)> run;
  } cases[] = {
      {"replace, reading the stored layout", Op::readFile, 0, EACCES,
       [](ProfileStore& s) { s.replace(makeProfile("Work", "2025-03-01T00:00:00Z")); }},
      {"replace, the second file not created", Op::createFile, 1, ENOSPC,
       [](ProfileStore& s) { s.replace(makeProfile("Work", "2025-03-01T00:00:00Z")); }},
      {"replace, the second file not moved", Op::moveReplacing, 1, EIO,
       [](ProfileStore& s) { s.replace(makeProfile("Work", "2025-03-01T00:00:00Z")); }},
      {"rename, the second file not created", Op::createFile, 1, ENOSPC,
       [&](ProfileStore& s) { s.rename(current, "Home"); }},
      {"rename, the second file not moved", Op::moveReplacing, 1, EIO,
       [&](ProfileStore& s) { s.rename(current, "Home"); }},
      {"rename, the old file not removed", Op::remove, 0, EACCES,
       [&](ProfileStore& s) { s.rename(current, "Home"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    for (const auto& file : fs::directory_iterator(store().directory())) fs::remove(file.path());
    store().save(older);
    store().replace(current);
    fileSystem_.failNext(c.operation, 1, c.errorNumber, c.skip);
    EXPECT_THROW(c.run(store()), Failure);
    fileSystem_.failNext(c.operation, 0);

    // Every layout listed is the current content under one of its names; the original is there.
    const auto profiles = store().loadProfiles();
    ASSERT_FALSE(profiles.empty());
    bool originalFound = false;
    for (auto profile : profiles) {
      const std::string listedName = profile.name;
      profile.name = "Work";
      EXPECT_EQ(profile, current) << listedName;
      if (listedName == "Work") {
        originalFound = true;
        const auto previous = store().loadPreviousVersion(makeProfile("Work"));
        ASSERT_TRUE(previous);
        EXPECT_TRUE(*previous == older || *previous == current);
      }
    }
    EXPECT_TRUE(originalFound || names(profiles) == std::vector<std::string>{"Home"});
    // A rename that did not happen leaves no previous version under the new name, where it
    // would pass for the history of a later layout of that name.
    if (std::ranges::count(names(profiles), "Home") == 0) {
      EXPECT_FALSE(fs::exists(folder() / ".previous-profile-486f6d65.json"));
    }
  }

  // Renamed to its own name from a file named otherwise: the previous version it rewrote is its
  // own and stays.
  for (const auto& file : fs::directory_iterator(store().directory())) fs::remove(file.path());
  store().save(older);
  store().replace(current);
  fs::rename(folder() / "profile-576f726b.json", folder() / "work.json");
  fileSystem_.failNext(Op::moveReplacing, 1, EIO, 1);
  EXPECT_THROW(store().rename(current, " Work"), Failure);
  EXPECT_EQ(store().loadPreviousVersion(current), older);
  EXPECT_EQ(store().loadProfiles(), std::vector<StowmereProfile>{current});
}

TEST_F(ProfileStoreTest, AFailedTemporaryFileIsReportedAsAFileThatCouldNotBeSaved) {
  store();
  fileSystem_.failNext(Op::createFile, 1, ENOSPC);
  try {
    store().save(makeProfile("Work"));
    ADD_FAILURE() << "expected a failure";
  } catch (const FileWriteError& error) {
    EXPECT_EQ(error.errorDescription(), "The file couldn’t be saved.");
    EXPECT_THAT(error.detail(), ::testing::HasSubstr(std::strerror(ENOSPC)));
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
  // An unreadable file is skipped while listing …
  fileSystem_.failNext(Op::readFile, 1, EACCES);
  EXPECT_TRUE(store().loadProfiles().empty());
  // … and a failed delete leaves the layout in place.
  fileSystem_.failNext(Op::remove, 1, EPERM);
  EXPECT_THROW(store().deleteProfile(makeProfile("Work")), SystemError);
  EXPECT_EQ(store().loadProfiles().size(), 1u);
}

}  // namespace
}  // namespace stowmere

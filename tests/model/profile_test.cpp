#include "model/profile.h"

#include <gtest/gtest.h>

namespace stowmere {
namespace {

WindowPlacement placementOn(std::string display, std::int64_t spaceOrdinal) {
  WindowPlacement placement;
  placement.app = "Notes";
  placement.displayUUID = std::move(display);
  placement.spaceOrdinal = spaceOrdinal;
  placement.appOrdinal = 1;
  return placement;
}

TEST(ProfileDerivedValuesTest, DisplayEntriesDecideWhenPresent) {
  StowmereProfile profile;
  profile.displayLayouts = {{"BBBB", 2, {}, {}}, {"AAAA", 3, {}, {}}, {"BBBB", 4, {}, {}}};
  profile.placements = {placementOn("CCCC", 7)};  // not a display entry: ignored

  EXPECT_EQ(profile.displayUUIDs(), (std::set<std::string>{"AAAA", "BBBB"}));
  EXPECT_EQ(profile.displaySignature(), "AAAA|BBBB");
  EXPECT_EQ(profile.spaceCountsByDisplay(),
            (std::map<std::string, std::int64_t>{{"AAAA", 3}, {"BBBB", 4}}));
  EXPECT_EQ(profile.totalSpaceCount(), 7);
}

TEST(ProfileDerivedValuesTest, PlacementsDecideWithoutDisplayEntries) {
  StowmereProfile profile;
  profile.placements = {placementOn("B", 2), placementOn("A", 1), placementOn("B", 5),
                        placementOn("B", 3)};

  EXPECT_EQ(profile.displaySignature(), "A|B");
  EXPECT_EQ(profile.spaceCountsByDisplay(),
            (std::map<std::string, std::int64_t>{{"A", 1}, {"B", 5}}));
  EXPECT_EQ(profile.totalSpaceCount(), 6);
}

TEST(ProfileDerivedValuesTest, EmptyProfileHasEmptySignature) {
  const StowmereProfile profile;
  EXPECT_TRUE(profile.displayUUIDs().empty());
  EXPECT_EQ(profile.displaySignature(), "");
  EXPECT_EQ(profile.totalSpaceCount(), 0);
}

TEST(ProfileDerivedValuesTest, SignatureComparesExactlyWithoutCaseFolding) {
  StowmereProfile profile;
  profile.displayLayouts = {{"a-display", 1, {}, {}}, {"B-display", 1, {}, {}}};
  // Plain byte order puts upper case before lower case.
  EXPECT_EQ(profile.displaySignature(), "B-display|a-display");
}

}  // namespace
}  // namespace stowmere

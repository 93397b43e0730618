#include "model/profile.h"

#include <gtest/gtest.h>
#include <string>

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

// Frames relative to their display, for displays anywhere in the global space and windows that
// overhang any edge: nothing is clamped.
TEST(NormalizedFrameTest, IsTheFrameInUnitsOfItsDisplay) {
  const struct {
    std::string description;
    WindowFrame frame, display;
    NormalizedFrame expected;
  } cases[] = {
      {"inside the main display", {480, 270, 960, 540}, {0, 0, 1920, 1080}, {0.25, 0.25, 0.5, 0.5}},
      {"display to the right",
       {2400, 270, 960, 540},
       {1920, 0, 1920, 1080},
       {0.25, 0.25, 0.5, 0.5}},
      {"display above and to the left",
       {-1440, -270, 960, 540},
       {-1920, -540, 1920, 1080},
       {0.25, 0.25, 0.5, 0.5}},
      {"overhanging left", {-192, 540, 960, 1080}, {0, 0, 1920, 1080}, {-0.1, 0.5, 0.5, 1.0}},
      {"overhanging right and bottom",
       {1440, 810, 960, 540},
       {0, 0, 1920, 1080},
       {0.75, 0.75, 0.5, 0.5}},
      {"larger than its display", {-960, 0, 3840, 2160}, {0, 0, 1920, 1080}, {-0.5, 0, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(normalizedFrame(c.frame, c.display), c.expected);
  }
}

}  // namespace
}  // namespace stowmere

// The order every window system lists and numbers its displays in.

#include "model/display_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace stowmere {
namespace {

using ::testing::ElementsAreArray;

// Sets only the id, frame and main flag and leaves index at its default, because inDisplayOrder is
// expected to number the result 1, 2, 3 itself, which the loop below checks.
DisplayDescriptor display(std::uint32_t id, WindowFrame frame, bool isMain = false) {
  DisplayDescriptor descriptor;
  descriptor.id = id;
  descriptor.frame = frame;
  descriptor.isMain = isMain;
  return descriptor;
}

// Trace of the third case: display 3 is main, so it comes first. The rest go by x, so the column
// at x 0 comes next, with 4 (y −580) above 2 (y 500). Display 1 at x 1920 comes last, giving 3, 4,
// 2, 1.
TEST(DisplayOrderTest, MainFirstThenLeftToRightThenTopToBottom) {
  struct Case {
    const char* name;
    std::vector<DisplayDescriptor> displays;
    std::vector<std::uint32_t> order;
    std::uint32_t main;
  };
  // The last two cases fix edge rules. With no main flag, the first display in order (2 at x 0) is
  // made main. Displays 5 and 4 share the origin 1920,0 and keep their input order, so the sort
  // must be stable.
  const Case cases[] = {
      {"none", {}, {}, 0},
      {"the main display comes first wherever it is",
       {display(1, {0, 0, 1920, 1080}), display(2, {1920, 0, 1920, 1080}, true)},
       {2, 1},
       2},
      {"then left to right, a column top to bottom",
       {display(1, {1920, 0, 1920, 1080}), display(2, {0, 500, 1920, 1080}),
        display(3, {3840, 0, 1920, 1080}, true), display(4, {0, -580, 1920, 1080})},
       {3, 4, 2, 1},
       3},
      {"negative coordinates left of and above the main display",
       {display(1, {0, 0, 2560, 1440}, true), display(2, {-1920, 200, 1920, 1080}),
        display(3, {-1920, -880, 1920, 1080})},
       {1, 3, 2},
       1},
      {"without a main display the first in order becomes it",
       {display(1, {1920, 0, 1920, 1080}), display(2, {0, 0, 1920, 1080})},
       {2, 1},
       2},
      {"mirrored displays at one place keep the order they came in",
       {display(1, {0, 0, 1920, 1080}, true), display(5, {1920, 0, 1280, 800}),
        display(4, {1920, 0, 1920, 1080})},
       {1, 5, 4},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ordered = inDisplayOrder(c.displays);
    std::vector<std::uint32_t> ids;
    std::vector<std::int64_t> indices;
    std::vector<std::uint32_t> mains;
    for (const auto& d : ordered) {
      ids.push_back(d.id);
      indices.push_back(d.index);
      if (d.isMain) mains.push_back(d.id);
    }
    EXPECT_THAT(ids, ElementsAreArray(c.order));
    std::vector<std::int64_t> numbered;
    for (std::size_t i = 0; i < c.order.size(); ++i) numbered.push_back(std::int64_t(i) + 1);
    EXPECT_EQ(indices, numbered);
    // An empty list must yield no main display; any other list must yield exactly the expected
    // one, so a second main flag would fail too.
    if (c.order.empty())
      EXPECT_TRUE(mains.empty());
    else
      EXPECT_EQ(mains, std::vector<std::uint32_t>{c.main});
  }
}

}  // namespace
}  // namespace stowmere

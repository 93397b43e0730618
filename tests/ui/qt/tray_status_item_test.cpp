// Where the panel opens for a tray icon: a table of icons at the screen's edges.

#include "ui/qt/tray_status_item.h"

#include <gtest/gtest.h>

namespace stowmere::qt {
namespace {

// One row of the table: the icon's rect, the screen's available area, the panel size and the
// expected top-left corner.
struct PlacementCase {
  const char* name;
  QRect icon;
  QRect area;
  QSize size;
  QPoint origin;
};

TEST(PanelOriginTest, OpensAtTheIconAndStaysOnItsScreen) {
  const QRect right(1920, 0, 1920, 1080);
  const QRect left(0, 0, 1920, 1080);
  // In the first row, x 810 is the icon's QRect centre (1000 + 1021) / 2 = 1010 minus half of 400,
  // and y 30 is 4 below the icon's bottom at 26. The second row's x 3440 is the right screen's
  // edge 3840 minus 400. The third row's x is held at 0.
  const PlacementCase cases[] = {
      {"under an icon at the top, centred", {1000, 4, 22, 22}, left, {400, 300}, {810, 30}},
      {"under an icon in the top right corner, inside the screen",
       {3800, 4, 22, 22},
       right,
       {400, 300},
       {3440, 30}},
      {"above an icon at the bottom left", {10, 1054, 22, 22}, left, {400, 300}, {0, 750}},
      {"at the pointer (no icon geometry)", {960, 10, 1, 1}, left, {400, 200}, {760, 15}},
      {"taller than the screen: from its top", {960, 10, 22, 22}, left, {400, 2000}, {770, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(panelOrigin(c.icon, c.area, c.size), c.origin);
  }
}

}  // namespace
}  // namespace stowmere::qt

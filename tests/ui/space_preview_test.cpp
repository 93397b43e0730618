// The miniature of a Desktop: its shape, each window's rectangle, shade and initials.

#include "ui/space_preview.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace stowmere::ui {
namespace {

// NaN input must fall back the same way a missing value does.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PreviewAspectRatioTest, ClampsToTheDrawableRange) {
  // A missing, NaN, zero, negative or infinite ratio falls back to 1.6. A finite positive ratio is
  // clamped between 1.2 and 2.4, so 1.0 becomes 1.2, 3.5 becomes 2.4 and 1.78 is kept.
  const std::vector<std::pair<std::optional<double>, double>> cases = {
      {std::nullopt, 1.6}, {kNaN, 1.6},  {0, 1.6},   {-1.5, 1.6},
      {1.0, 1.2},          {1.78, 1.78}, {3.5, 2.4}, {std::numeric_limits<double>::infinity(), 1.6},
  };
  for (const auto& [ratio, expected] : cases) {
    EXPECT_EQ(previewAspectRatio(ratio), expected) << (ratio ? *ratio : -99);
  }
}

TEST(PreviewDrawingTest, IsPreviewWidthWideAndAsHighAsTheShapeGives) {
  const auto wide = previewDrawing({{}, 3.5, "Empty", 104});
  EXPECT_EQ(wide.size.width, 104);
  // The height is the width over the clamped ratio: 104 / 2.4 ≈ 43.33, and with no ratio 104 / 1.6
  // = 65.
  EXPECT_NEAR(wide.size.height, 43.33, 0.01);
  EXPECT_EQ(previewDrawing({{}, std::nullopt, "Empty", 104}).size, (PanelSize{104, 65}));
  EXPECT_TRUE(wide.windows.empty());
  EXPECT_EQ(wide.accessibilityLabel, "Saved window positions");
  EXPECT_EQ(wide.accessibilityValue, "Empty");
}

struct FrameCase {
  const char* description;
  NormalizedFrame frame;
  PreviewRect expected;
};

TEST(PreviewWindowFrameTest, ClampsWidensAndCutsAtTheEdges) {
  const PanelSize size{100, 50};
  // On a 100 by 50 miniature a window is at least 3.5 points wide (0.035 of 100) and 3 high (0.06
  // of 50), and positions that aren't finite become 0. At x 98 only 2 points remain, and the width
  // comes out as 3, the three-point floor, not 3.5. A window starting left of the display begins
  // at 0 and keeps its 30 visible points, while one wholly left of it keeps the 3.5 minimum.
  const std::vector<FrameCase> cases = {
      {"inside", {0.1, 0.2, 0.5, 0.4}, {10, 10, 50, 20}},
      {"narrow: 0.035 of the width", {0.1, 0.2, 0.01, 0.4}, {10, 10, 3.5, 20}},
      {"short: 0.06 of the height", {0.1, 0.2, 0.5, 0.01}, {10, 10, 50, 3}},
      {"past the right edge", {0.98, 0, 0.5, 0.5}, {98, 0, 3, 25}},
      {"past the bottom edge", {0, 0.5, 0.5, 0.9}, {0, 25, 50, 25}},
      {"left of the display", {-0.2, 0, 0.5, 1}, {0, 0, 30, 50}},
      {"entirely left of the display", {-0.8, 0, 0.5, 1}, {0, 0, 3.5, 50}},
      {"not finite", {kNaN, kNaN, kNaN, kNaN}, {0, 0, 3.5, 3}},
  };
  for (const auto& row : cases) {
    const auto rect = previewWindowFrame(row.frame, size);
    EXPECT_NEAR(rect.x, row.expected.x, 1e-9) << row.description;
    EXPECT_NEAR(rect.y, row.expected.y, 1e-9) << row.description;
    EXPECT_NEAR(rect.width, row.expected.width, 1e-9) << row.description;
    EXPECT_NEAR(rect.height, row.expected.height, 1e-9) << row.description;
  }
}

TEST(PreviewWindowFrameTest, IsNeverSmallerThanThreePoints) {
  // 0.035 of a 60-point miniature is 2.1 points.
  const auto rect = previewWindowFrame({0.5, 0.5, 0.001, 0.001}, {60, 30});
  // The three-point floor wins here: 2.1 wide and 1.8 high (0.06 of 30) both become 3.
  EXPECT_EQ(rect.width, 3);
  EXPECT_EQ(rect.height, 3);
}

TEST(PreviewWindowLabelTest, TakesInitialsByCharacterUpperCased) {
  // Two words give their first characters and one word gives its first two. Surrounding whitespace
  // is dropped, a tab separates words like a space, and letters beyond ASCII are upper-cased too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Text Editor Pro", "TE"},
      {"Notes", "NO"},
      {"x", "X"},
      {"  Mail  ", "MA"},
      {"", ""},
      {"   ", ""},
      {"über app", "ÜA"},
      {"éclair", "ÉC"},
      {"Visual\tStudio Code", "VS"},
      // A letter with a combining accent is one character.
      {"e\u0301te", "E\u0301T"},
  };
  for (const auto& [name, label] : cases) EXPECT_EQ(previewWindowLabel(name), label) << name;
}

TEST(PreviewDrawingTest, ShadesWindowsInTurnAndLabelsThoseWithRoom) {
  auto window = [](std::string app, NormalizedFrame frame) {
    WindowPlacement placement;
    placement.app = std::move(app);
    placement.normalizedFrame = frame;
    return placement;
  };
  // 104 × 65: a quarter of the width is 26 points, a quarter of the height 16.25.
  const SpaceGeometryPreview preview{
      {window("Text Editor Pro", {0, 0, 0.25, 0.25}), window("Notes", {0.5, 0, 0.2, 0.25}),
       window("Mail", {0, 0.5, 0.25, 0.2}), window("Safari", {0.5, 0.5, 0.5, 0.5}),
       window("Maps", {0, 0, 1, 1})},
      std::nullopt,
      "Mail, Maps, Notes, Safari, Text Editor Pro",
      104};
  const auto drawing = previewDrawing(preview);
  ASSERT_EQ(drawing.windows.size(), 5u);
  std::vector<double> opacities;
  std::vector<std::optional<std::string>> labels;
  // Text Editor Pro is 26 by 16.25 points and gets a label. Maps fills the miniature and takes MA
  // from its one word.
  for (const auto& drawn : drawing.windows) {
    opacities.push_back(drawn.fillOpacity);
    labels.push_back(drawn.label);
  }
  // Shades go 0.24, 0.34, 0.19 and 0.29 by position, and the fifth window starts the run again.
  EXPECT_THAT(opacities, ::testing::ElementsAre(0.24, 0.34, 0.19, 0.29, 0.24));
  // Notes is 20.8 points wide and Mail 13 points high: too small for a label.
  EXPECT_THAT(labels, ::testing::ElementsAre("TE", std::nullopt, std::nullopt, "SA", "MA"));
}

}  // namespace
}  // namespace stowmere::ui

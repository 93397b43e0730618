#pragma once

// The miniature of one Desktop in the layout details: the saved window frames drawn to scale in a
// small rectangle of the display's shape, each labelled with its application's initials where
// there is room.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/profile.h"
#include "ui/panel_sizing.h"

namespace stowmere::ui {

// The miniature as the details view asks for it. Desktop rows use a width of 104 points.
struct SpaceGeometryPreview {
  std::vector<WindowPlacement> windows;
  std::optional<double> aspectRatio;  // the display's width ÷ height as saved
  std::string accessibilityText;      // the Desktop's applications text
  double previewWidth = 104;
  friend bool operator==(const SpaceGeometryPreview&, const SpaceGeometryPreview&) = default;
};

// A rectangle in points, origin at the miniature's top-left.
struct PreviewRect {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PreviewRect&, const PreviewRect&) = default;
};

struct PreviewWindow {
  PreviewRect frame;
  double fillOpacity = 0;            // of the accent colour
  std::optional<std::string> label;  // "TE"; none when the rectangle is too small for one
  friend bool operator==(const PreviewWindow&, const PreviewWindow&) = default;
};

// Everything the miniature draws.
struct PreviewDrawing {
  PanelSize size;
  std::vector<PreviewWindow> windows;  // empty: the "rectangle.dashed" symbol instead
  std::string accessibilityLabel;      // "Saved window positions"
  std::string accessibilityValue;      // the preview's `accessibilityText`
  friend bool operator==(const PreviewDrawing&, const PreviewDrawing&) = default;
};

PreviewDrawing previewDrawing(const SpaceGeometryPreview& preview);

// The display's shape as drawn: the saved ratio within [1.2, 2.4]; 1.6 when it is missing, not
// finite or not positive.
double previewAspectRatio(std::optional<double> aspectRatio);

// A window's rectangle in a miniature of `size`: its position clamped into the miniature, at least
// 0.035 of the width and 0.06 of the height (and 3 points each way), cut at the right and bottom
// edges.
PreviewRect previewWindowFrame(const NormalizedFrame& frame, PanelSize size);

// 0.24, 0.34, 0.19, 0.29 for the windows in turn, so neighbours stand apart.
double previewFillOpacity(std::size_t index);

// The initials on a window: two words' first letters, or a single word's first two characters,
// upper-cased ("Text Editor Pro" → "TE", "Notes" → "NO").
std::string previewWindowLabel(std::string_view applicationName);

}  // namespace stowmere::ui

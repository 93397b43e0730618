/*
 * Turns a Desktop's saved window frames, which are fractions of the display, into point rectangles
 * inside a miniature. The miniature's height comes from previewWidth and a bounded aspect ratio.
 * Each window gets a fill opacity from a four-step cycle. A window also gets ICU-derived
 * upper-case initials, but only when its rectangle is at least 24×15 points.
 */
#include "ui/space_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "model/localization.h"

namespace stowmere::ui {
namespace {

// Windows narrower or shorter than this share of the miniature are drawn this wide or high, so
// every saved window stays visible.
constexpr double kMinimumWidthFraction = 0.035;
constexpr double kMinimumHeightFraction = 0.06;
constexpr double kMinimumSide = 3;
// A label needs a rectangle at least this large.
constexpr double kLabelMinimumWidth = 24;
constexpr double kLabelMinimumHeight = 15;

double clampedFraction(double value) {
  // NaN and infinities become 0, and other values are held to [0,1]: -0.2 → 0, 1.3 → 1.
  return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0;
}

// The far edge of a window, cut at the display's edge.
double farEdge(double origin, double length) {
  const double edge = origin + length;
  // The edge is computed from the unclamped origin, so x = -0.1 with w = 0.5 ends at 0.4, and with
  // x clamped to 0 the width fraction is 0.4.
  return std::isfinite(edge) ? std::min(edge, 1.0) : 0;
}

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The first `count` user-perceived characters (grapheme clusters) of `word`.
icu::UnicodeString leadingCharacters(const icu::UnicodeString& word, int count) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
  // Without a break iterator, the word is cut after `count` UTF-16 code units.
  if (U_FAILURE(status) || !characters) return icu::UnicodeString(word, 0, count);
  characters->setText(word);
  int32_t end = characters->first();
  for (int i = 0; i < count; ++i) {
    const int32_t next = characters->next();
    // A word with fewer characters than `count` is returned whole.
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  return icu::UnicodeString(word, 0, end);
}

std::vector<icu::UnicodeString> words(const icu::UnicodeString& text) {
  std::vector<icu::UnicodeString> result;
  int32_t start = -1;
  // moveIndex32 steps over surrogate pairs, and start stays at -1 while the scan is between words.
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const bool space = u_isUWhiteSpace(text.char32At(i));
    if (space && start >= 0) {
      result.emplace_back(text, start, i - start);
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  // This keeps the last word when the text does not end in white space.
  if (start >= 0) result.emplace_back(text, start);
  return result;
}

}  // namespace

double previewAspectRatio(std::optional<double> aspectRatio) {
  if (!aspectRatio || !std::isfinite(*aspectRatio) || *aspectRatio <= 0) return 1.6;
  return std::clamp(*aspectRatio, 1.2, 2.4);
}

PreviewRect previewWindowFrame(const NormalizedFrame& frame, PanelSize size) {
  const double x = clampedFraction(frame.x);
  const double y = clampedFraction(frame.y);
  // Example on 104×65: x = 0.9 with w = 0.3 is cut at 1.0, giving a fraction of 0.1 and a width of
  // 10.4 from a left of 93.6. A width of w = 0.01 is raised to 0.035, which is 3.64 points.
  const double widthFraction = std::max(farEdge(frame.x, frame.w) - x, kMinimumWidthFraction);
  const double heightFraction = std::max(farEdge(frame.y, frame.h) - y, kMinimumHeightFraction);
  const double left = x * size.width;
  const double top = y * size.height;
  // kMinimumSide applies after the cut, so even a window starting at the far edge keeps 3 points
  // each way.
  return PreviewRect{
      left, top, std::max(std::min(widthFraction * size.width, size.width - left), kMinimumSide),
      std::max(std::min(heightFraction * size.height, size.height - top), kMinimumSide)};
}

double previewFillOpacity(std::size_t index) {
  static constexpr std::array<double, 4> opacities{0.24, 0.34, 0.19, 0.29};
  // The index wraps at four, so the fifth window (index 4) gets 0.24 again.
  return opacities[index % opacities.size()];
}

std::string previewWindowLabel(std::string_view applicationName) {
  const auto parts = words(unicode(applicationName));
  icu::UnicodeString label;
  // A single word gives its first two characters, and an empty or all-blank name gives an empty
  // label.
  if (parts.size() < 2) {
    if (!parts.empty()) label = leadingCharacters(parts[0], 2);
  } else {
    label = leadingCharacters(parts[0], 1);
    label += leadingCharacters(parts[1], 1);
  }
  // Upper-casing follows the default locale's rules.
  label.toUpper(icu::Locale::getDefault());
  std::string result;
  label.toUTF8String(result);
  return result;
}

PreviewDrawing previewDrawing(const SpaceGeometryPreview& preview) {
  PreviewDrawing drawing;
  // Example: width 104 at the default ratio of 1.6 gives a height of 65.
  drawing.size = {preview.previewWidth,
                  preview.previewWidth / previewAspectRatio(preview.aspectRatio)};
  drawing.accessibilityLabel = localized("Saved window positions");
  drawing.accessibilityValue = preview.accessibilityText;
  for (std::size_t i = 0; i < preview.windows.size(); ++i) {
    const auto& window = preview.windows[i];
    PreviewWindow drawn{previewWindowFrame(window.normalizedFrame, drawing.size),
                        previewFillOpacity(i), std::nullopt};
    // Example: a window 0.2 wide in a 104-point miniature is 20.8 points wide, under 24, so it
    // gets no label.
    if (drawn.frame.width >= kLabelMinimumWidth && drawn.frame.height >= kLabelMinimumHeight) {
      auto label = previewWindowLabel(window.app);
      // An empty result leaves the label unset rather than set to "".
      if (!label.empty()) drawn.label = std::move(label);
    }
    drawing.windows.push_back(std::move(drawn));
  }
  return drawing;
}

}  // namespace stowmere::ui

/*
 * Turns screens reported with a bottom-left origin into descriptions whose frames have a top-left
 * origin at the first reported screen, dropping any screen without a display number.
 */
#include "platform/screens.h"

namespace stowmere {

WindowFrame topLeftFrame(const WindowFrame& frame, const WindowFrame& primaryFrame) {
  const double primaryTop = primaryFrame.y + primaryFrame.h;
  // Example: primary {0, 0, 1440, 900} and a frame {0, 0, 1440, 25} along its bottom edge give y =
  // 900 - (0 + 25) = 875.
  return WindowFrame{frame.x - primaryFrame.x, primaryTop - (frame.y + frame.h), frame.w, frame.h};
}

std::vector<ScreenDescription> describeReportedScreens(const std::vector<ReportedScreen>& screens) {
  std::vector<ScreenDescription> descriptions;
  if (screens.empty()) return descriptions;
  // The first screen stays the origin even when it has no display number and is itself left out.
  const WindowFrame primary = screens.front().frame;
  for (const auto& screen : screens) {
    if (!screen.displayNumber) continue;
    descriptions.push_back(
        ScreenDescription{*screen.displayNumber, screen.uuid, screen.localizedName,
                          topLeftFrame(screen.frame, primary),
                          topLeftFrame(screen.visibleFrame, primary), screen.backingScaleFactor});
  }
  return descriptions;
}

}  // namespace stowmere

/*
 * Works out the panel's height ceiling and applies reported content heights to the panel window.
 * prepareContent sets the ceiling and bumps the generation, and contentMeasured sizes the panel
 * once. reportHeight stores the newest height and posts at most one resize to the main loop.
 * resize and applyHeight then round that height up and cap it at the ceiling.
 */
#include "ui/panel_sizing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace stowmere::ui {
namespace {

// Space the status bar and the panel's arrow need above and below the panel.
constexpr double kScreenMargin = 32;

bool isUsableHeight(double height) { return std::isfinite(height) && height > 0; }

}  // namespace

double panelMaximumHeight(std::optional<double> visibleHeight) {
  // A height that is not a number tells as little as no screen at all.
  if (!visibleHeight || std::isnan(*visibleHeight)) return kPanelMaximumHeight;
  // A visible height of 900 gives 640, 500 gives 468, and 20 gives 1 rather than −12; an infinite
  // height also ends at 640.
  return std::clamp(*visibleHeight - kScreenMargin, 1.0, kPanelMaximumHeight);
}

PanelSectionHeights mergedSectionHeights(PanelSectionHeights into,
                                         const PanelSectionHeights& report) {
  for (const auto& [section, height] : report) into[section] = height;
  return into;
}

double wantedPanelHeight(const PanelSectionHeights& heights, std::optional<double> maximumHeight) {
  double sum = 0;
  for (const auto& [section, height] : heights) sum += height;
  return std::min(sum, maximumHeight.value_or(kPanelMaximumHeight));
}

PanelSizeController::PanelSizeController(PanelResizing& panel, Scheduler& mainLoop)
    : panel_(panel), mainLoop_(mainLoop) {}

std::optional<PanelContentConfiguration> PanelSizeController::prepareContent(
    std::optional<double> visibleHeight) {
  const double maximum = panelMaximumHeight(visibleHeight);
  if (configuredMaximumHeight_ == maximum) return std::nullopt;
  configuredMaximumHeight_ = maximum;
  ++sizingGeneration_;
  // Dropping the pending height and the scheduled flag lets a report for the new generation post
  // its own resize; the old queued task sees a changed generation and does nothing.
  pendingHeight_.reset();
  resizeScheduled_ = false;
  return PanelContentConfiguration{maximum, sizingGeneration_};
}

void PanelSizeController::contentMeasured(double height) {
  if (configuredMaximumHeight_ && isUsableHeight(height)) applyHeight(height);
}

void PanelSizeController::reportHeight(std::int64_t generation, double height) {
  if (generation != sizingGeneration_ || !isUsableHeight(height)) return;
  pendingHeight_ = height;
  if (resizeScheduled_) return;  // the queued resize takes the newest height
  resizeScheduled_ = true;
  mainLoop_.post([this, alive = std::weak_ptr<int>(lifetime_), generation] {
    if (alive.lock()) resize(generation);
  });
}

void PanelSizeController::removeContent() {
  configuredMaximumHeight_.reset();
  ++sizingGeneration_;
  pendingHeight_.reset();
  resizeScheduled_ = false;
}

void PanelSizeController::resize(std::int64_t generation) {
  // Checked before the flag is cleared, so a stale task cannot clear the flag that a newer
  // generation's queued resize has set.
  if (generation != sizingGeneration_) return;
  resizeScheduled_ = false;
  const auto height = std::exchange(pendingHeight_, std::nullopt);
  if (height && configuredMaximumHeight_ && isUsableHeight(*height)) applyHeight(*height);
}

void PanelSizeController::applyHeight(double height) {
  // The height is rounded up, then capped: 312.2 becomes 313 under a 468 ceiling, while 700
  // becomes 468.
  const PanelSize target{kPanelWidth, std::min(*configuredMaximumHeight_, std::ceil(height))};
  if (panel_.panelSize() != target) panel_.setPanelSize(target);
}

}  // namespace stowmere::ui

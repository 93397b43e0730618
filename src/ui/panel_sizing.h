#pragma once

// How tall the status-item panel is. The panel is always 400 points wide; its height follows what
// the dashboard reports, up to a ceiling taken from the screen the status item sits on. Content is
// rebuilt only when that ceiling changes, and every rebuild starts a new generation so that height
// reports and resizes issued for older content change nothing. Any number of reports in one turn
// of the main loop give one resize, to the newest height.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/scheduler.h"

namespace stowmere::ui {

inline constexpr double kPanelWidth = 400;
// The ceiling when no screen is known, and the highest one on any screen.
inline constexpr double kPanelMaximumHeight = 640;

struct PanelSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const PanelSize&, const PanelSize&) = default;
};

// The tallest the panel may be on a screen with that visible height (menu bar and Dock left out):
// 32 points less, within [1, 640]; 640 when the screen is unknown.
double panelMaximumHeight(std::optional<double> visibleHeight);

// The three measured parts of the panel, top to bottom: the header block, the scrolling content
// (layout list or onboarding screens) and the save controls.
enum class PanelSection { top, list, bottom };

// Each section reports only its own height; reports merge into one map.
using PanelSectionHeights = std::map<PanelSection, double>;

// `into` with the sections `report` carries replaced by the reported heights.
PanelSectionHeights mergedSectionHeights(PanelSectionHeights into,
                                         const PanelSectionHeights& report);

// The height the dashboard asks for: the sum of its sections, at most `maximumHeight` (640
// without one). The list reports its content's height, so this grows until the ceiling and the
// list scrolls beyond it.
double wantedPanelHeight(const PanelSectionHeights& heights, std::optional<double> maximumHeight);

// The panel window's content size, set by the window side (the popover or popup).
class PanelResizing {
 public:
  virtual ~PanelResizing() = default;
  virtual PanelSize panelSize() const = 0;
  virtual void setPanelSize(PanelSize size) = 0;
};

// What a rebuilt panel content is made for: its ceiling and the generation its height reports
// must carry.
struct PanelContentConfiguration {
  double maximumHeight = kPanelMaximumHeight;
  std::int64_t generation = 0;
  friend bool operator==(const PanelContentConfiguration&,
                         const PanelContentConfiguration&) = default;
};

// The sizing half of the status item's controller. Main loop only.
class PanelSizeController {
 public:
  PanelSizeController(PanelResizing& panel, Scheduler& mainLoop);
  PanelSizeController(const PanelSizeController&) = delete;
  PanelSizeController& operator=(const PanelSizeController&) = delete;

  // Before the panel is shown, for the screen it will be on (its visible height; none when
  // unknown). Returns the configuration to build new content for, or nothing when the content
  // built for this ceiling stays (same screen height: no rebuild, no new generation).
  std::optional<PanelContentConfiguration> prepareContent(std::optional<double> visibleHeight);
  // The natural height of the new content fitted to 400 × the ceiling, measured once after
  // `prepareContent` asked for a rebuild; sizes the panel unless the height is unusable.
  void contentMeasured(double height);
  // The live content's wanted height under `generation`. Reports of an older generation and
  // heights that are not positive and finite are ignored; the rest are applied in one deferred
  // resize per main-loop turn.
  void reportHeight(std::int64_t generation, double height);
  // The content is gone (the status item is torn down): every report and queued resize is void.
  void removeContent();

  std::optional<double> configuredMaximumHeight() const { return configuredMaximumHeight_; }
  std::int64_t sizingGeneration() const { return sizingGeneration_; }
  std::optional<double> pendingHeight() const { return pendingHeight_; }
  bool resizeScheduled() const { return resizeScheduled_; }

 private:
  void resize(std::int64_t generation);
  void applyHeight(double height);

  PanelResizing& panel_;
  Scheduler& mainLoop_;
  std::optional<double> configuredMaximumHeight_;
  std::int64_t sizingGeneration_ = 0;
  std::optional<double> pendingHeight_;
  bool resizeScheduled_ = false;
  // A queued resize that outlives the controller does nothing.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace stowmere::ui

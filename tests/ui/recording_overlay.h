/*
 * Records a restore overlay's requests in memory. Screens and reduce-motion come from settable
 * fields; open, move, fade and close update a per-panel window map and append a line to events,
 * and showState keeps the last state. Move, fade, pass-through and close look the panel up with
 * at(), so each needs an earlier open of that panel.
 */
#pragma once

// The overlay windows as the window side would keep them: which are open, on which display, how
// opaque, whether clicks pass through; every request as a line ("open 1", "fade out 2 180").

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "ui/panel/restore_transition_controller.h"

namespace stowmere::ui::testing {

class RecordingOverlay final : public RestoreOverlayPresenting {
 public:
  struct Window {
    std::uint32_t displayID = 0;
    WindowFrame frame;
    double opacity = 0;
    bool clicksPassThrough = false;
    friend bool operator==(const Window&, const Window&) = default;
  };

  std::vector<OverlayScreen> connected = {{1, {0, 0, 1440, 900}}, {2, {1440, 0, 2560, 1440}}};
  bool reducedMotion = false;
  std::map<OverlayPanelID, Window> windows;  // open now
  std::vector<std::string> events;
  std::optional<RestoreTransitionState> shownState;

  std::vector<OverlayScreen> screens() override { return connected; }
  bool reduceMotion() override { return reducedMotion; }
  void openPanel(OverlayPanelID panel, const OverlayScreen& screen) override {
    // Opening a panel again replaces its entry, resetting opacity to 0 and pass-through to false.
    windows[panel] = {screen.displayID, screen.frame};
    events.push_back("open " + std::to_string(screen.displayID));
  }
  void movePanel(OverlayPanelID panel, const WindowFrame& frame) override {
    windows.at(panel).frame = frame;
    events.push_back("move " + std::to_string(windows.at(panel).displayID));
  }
  void fadePanel(OverlayPanelID panel, double opacity, Duration duration) override {
    windows.at(panel).opacity = opacity;
    // For example, fading the panel on display 2 to 0 over 180 ms logs "fade out 2 180". Any
    // opacity above 0 logs as fade in, and the duration is cut to whole milliseconds.
    events.push_back(
        (opacity > 0 ? "fade in " : "fade out ") + std::to_string(windows.at(panel).displayID) +
        " " +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()));
  }
  void passClicksThrough(OverlayPanelID panel) override {
    // The only request that adds no line to events.
    windows.at(panel).clicksPassThrough = true;
  }
  void closePanel(OverlayPanelID panel) override {
    // Logged before the erase, because the display ID is read from the entry.
    events.push_back("close " + std::to_string(windows.at(panel).displayID));
    windows.erase(panel);
  }
  void showState(const RestoreTransitionState& state) override { shownState = state; }

  // The result is in panel-ID order, since the map is sorted by key, not by when panels opened.
  std::vector<std::uint32_t> openDisplays() const {
    std::vector<std::uint32_t> displays;
    for (const auto& [id, window] : windows) displays.push_back(window.displayID);
    return displays;
  }
};

}  // namespace stowmere::ui::testing

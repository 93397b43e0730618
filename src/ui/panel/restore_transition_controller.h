#pragma once

// The overlay that covers every screen while a layout is applied, so the user neither sees the
// windows jump nor clicks into half-moved ones. It shows a small card ("Preparing your layout…")
// with Cancel (the button or Escape), confirms success ("Layout ready") and fades away. Quick
// applies never show it: it appears only when the work still runs 0.45 s after it began, and its
// status line only after 1.5 s.
//
// The controller owns the timing and the panels' lifecycle; the windows themselves are the window
// side's, through `RestoreOverlayPresenting`. Main loop only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/restore_transition.h"
#include "model/profile.h"
#include "model/uuid.h"
#include "platform/clock.h"
#include "platform/key_events.h"
#include "platform/scheduler.h"

namespace stowmere::ui {

// What every overlay card of one transition shows.
struct RestoreTransitionState {
  bool isComplete = false;   // the apply succeeded: checkmark, "Layout ready", no Cancel
  bool showsStatus = false;  // the status line has faded in
  std::string title;         // "Preparing your layout…"
  std::string status;        // "Applying “Work”…", then the running phase's label
  std::string progressAccessibilityLabel;  // "Applying layout"
  std::string actionTitle;                 // "Cancel"

  // The card's headline: the title, or "Layout ready" once complete.
  std::string headline() const;
  friend bool operator==(const RestoreTransitionState&, const RestoreTransitionState&) = default;
};

// A screen to cover: the window server's display identifier and its frame in global points.
struct OverlayScreen {
  std::uint32_t displayID = 0;
  WindowFrame frame;
  friend bool operator==(const OverlayScreen&, const OverlayScreen&) = default;
};

// Names one overlay panel (window) for as long as it exists; never reused.
using OverlayPanelID = std::uint64_t;

// The overlay windows, one per screen, as the window side makes them.
class RestoreOverlayPresenting {
 public:
  virtual ~RestoreOverlayPresenting() = default;

  // The screens connected now.
  virtual std::vector<OverlayScreen> screens() = 0;
  // Whether the user asked for reduced motion: fades then take no time.
  virtual bool reduceMotion() = 0;

  // Opens a panel covering `screen`'s frame: borderless, above every other window, on every
  // Desktop, never taking the focus from the application in front, fully transparent, absorbing
  // every click. It shows the transition card with the state last given to `showState`; its
  // Cancel button calls the controller's `cancel`.
  virtual void openPanel(OverlayPanelID panel, const OverlayScreen& screen) = 0;
  // The panel's screen changed its frame.
  virtual void movePanel(OverlayPanelID panel, const WindowFrame& frame) = 0;
  // Animates the panel's opacity to `opacity` (0 or 1) over `duration`; at once for 0.
  virtual void fadePanel(OverlayPanelID panel, double opacity, Duration duration) = 0;
  // From now on clicks go through the panel to the windows beneath.
  virtual void passClicksThrough(OverlayPanelID panel) = 0;
  // Takes the panel off screen at once and destroys it.
  virtual void closePanel(OverlayPanelID panel) = 0;
  // What the cards show changed.
  virtual void showState(const RestoreTransitionState& state) = 0;
};

// The delays of the overlay, from the start of a transition or its end.
inline constexpr Duration kOverlayShowDelay = std::chrono::milliseconds(450);
inline constexpr Duration kOverlayStatusRevealDelay = std::chrono::milliseconds(1500);
inline constexpr Duration kOverlayDismissalDelay = std::chrono::milliseconds(220);

// Fading in takes 0.16 s, fading out 0.18 s; no time with reduce motion.
Duration overlayFadeInDuration(bool reduceMotion);
Duration overlayFadeOutDuration(bool reduceMotion);

class RestoreTransitionController final : public RestoreTransitionControlling {
 public:
  RestoreTransitionController(RestoreOverlayPresenting& overlay, Scheduler& mainLoop);
  ~RestoreTransitionController() override;
  RestoreTransitionController(const RestoreTransitionController&) = delete;
  RestoreTransitionController& operator=(const RestoreTransitionController&) = delete;

  // Starts a transition for the layout `name`, replacing any in progress at once (its panels
  // vanish without fading). The panels come after 0.45 s, or now with `showImmediately`.
  void begin(const std::string& name, bool showImmediately, CancelAction cancel);
  void begin(const std::string& name, CancelAction cancel) override {
    begin(name, false, std::move(cancel));
  }
  // The running phase's label replaces the status text.
  void setStatus(const std::string& text) override;
  // Ends the transition. Run to its end: on success the card says "Layout ready", clicks pass
  // through and the panels fade 0.22 s later; otherwise they fade now. `immediately`: they go at
  // once. A panel not yet shown never shows.
  void finish(bool succeeded, bool immediately) override;
  // The user's Cancel: the panels fade out and the cancel action runs, once.
  void cancel();

  // An Escape key press, with the marker its event carries (0 for none). Cancels the transition
  // unless the application synthesised the key itself; true when it was taken (the window side
  // then swallows it). Outside a transition nothing is taken.
  bool escapePressed(std::int64_t eventMarker = 0);
  // The screens were added, removed or rearranged. During a transition with panels on screen each
  // screen keeps its panel (moved to its new frame) or gets a new one fading in; panels of
  // screens that are gone close.
  void screensChanged();

  const std::optional<Uuid>& activeToken() const { return activeToken_; }
  const std::optional<RestoreTransitionState>& transitionState() const { return state_; }
  // The panels on screen, by display, in the order they were opened.
  struct Panel {
    OverlayPanelID id = 0;
    std::uint32_t displayID = 0;
    friend bool operator==(const Panel&, const Panel&) = default;
  };
  const std::vector<Panel>& panels() const { return panels_; }

 private:
  void showPanels(const Uuid& token);
  Panel openPanel(const OverlayScreen& screen, Duration fadeIn);
  void takePanelsDownAtOnce();
  void fadePanelsOut();
  void endMonitoring();
  // Ends the current state: no status line, complete or not, shown one last time, then dropped.
  void retireState(bool isComplete);
  void publishState();

  RestoreOverlayPresenting& overlay_;
  Scheduler& mainLoop_;
  std::vector<Panel> panels_;
  // Panels fading out, closed when their fade ends (or with the controller).
  std::vector<OverlayPanelID> fadingPanels_;
  TaskHandle pendingTask_;
  TaskHandle dismissalTask_;
  TaskHandle statusRevealTask_;
  std::optional<Uuid> activeToken_;
  std::optional<RestoreTransitionState> state_;
  CancelAction cancelAction_;
  // Escape and screen changes count only between begin and finish or cancel.
  bool monitoring_ = false;
  OverlayPanelID nextPanelID_ = 1;
  // Tasks that outlive the controller do nothing.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace stowmere::ui

#pragma once

// The one-time question whether to share diagnostics: its texts, its window's controller and the
// rule of when it is asked.
//
// A showing of the prompt answers at most once: "Share diagnostics" says yes; "Not now", Escape
// and the window's close button say no; Return says nothing. The window is gone before the answer
// is handed on. It is asked once the user has finished onboarding, nothing is running and the
// model has been quiet for a second, and only while no answer is stored; it goes away by itself
// as soon as one is (given in settings, say).

#include <functional>
#include <optional>
#include <string>

#include "platform/scheduler.h"

namespace stowmere::ui {

struct DiagnosticsPromptTexts {
  std::string windowTitle;  // "Stowmere"
  std::string title;        // "Help improve Stowmere"
  std::string explanation;
  std::string optional;  // "It’s optional. You can change your choice anytime in Settings → …"
  std::string privacyPolicy;      // the link's label, "Privacy Policy"
  std::string privacyPolicyPath;  // "/privacy/" on the product's web site
  std::string notNow;             // "Not now", identifier "diagnostics-not-now"
  std::string share;              // "Share diagnostics", identifier "diagnostics-share"
  friend bool operator==(const DiagnosticsPromptTexts&, const DiagnosticsPromptTexts&) = default;
};

DiagnosticsPromptTexts diagnosticsPromptTexts();

// The prompt's window, as the platform shows it.
class DiagnosticsPromptPresenting {
 public:
  virtual ~DiagnosticsPromptPresenting() = default;
  // Creates the window (460 points wide, as tall as its content), centres it, brings it to the
  // front with the keyboard and activates the application.
  virtual void open() = 0;
  // Closes the window and drops its content.
  virtual void close() = 0;
};

class DiagnosticsPromptController {
 public:
  using ChoiceHandler = std::function<void(bool share)>;
  enum class Key { escape, returnKey };

  explicit DiagnosticsPromptController(DiagnosticsPromptPresenting& window) : window_(window) {}

  bool isShown() const { return shown_; }
  // Shows the prompt. While it is shown nothing changes: the first handler stays.
  void show(ChoiceHandler onChoice);
  // Takes the prompt away without an answer.
  void close();
  // The prompt's buttons.
  void choose(bool share);
  void keyPressed(Key key);
  // The window's close button: answers no, and the window must not close itself again (false).
  bool shouldClose();

 private:
  DiagnosticsPromptPresenting& window_;
  bool shown_ = false;
  ChoiceHandler onChoice_;
};

// What decides whether the prompt should be on screen.
struct DiagnosticsPromptState {
  bool hasChoice = false;  // an answer is stored
  bool shouldAsk = false;  // the model's `shouldAskForDiagnostics`
  friend bool operator==(const DiagnosticsPromptState&, const DiagnosticsPromptState&) = default;
};

// Watches the model's state for the prompt: every change (and once at the start) is read, equal
// states in a row count once, and a state is acted on once it has held for a second: without a
// stored answer and when the model should ask, the prompt is shown (its answer goes to
// `record`); with an answer stored, it is closed.
class DiagnosticsPromptObservation {
 public:
  static constexpr Duration kQuietTime = std::chrono::seconds(1);

  // `read` gives the state now, or nothing once the model is gone (which closes nothing and
  // shows nothing).
  DiagnosticsPromptObservation(Scheduler& mainLoop,
                               std::function<std::optional<DiagnosticsPromptState>()> read,
                               DiagnosticsPromptController& prompt,
                               std::function<void(bool share)> record);
  ~DiagnosticsPromptObservation() { cancel(); }
  DiagnosticsPromptObservation(const DiagnosticsPromptObservation&) = delete;
  DiagnosticsPromptObservation& operator=(const DiagnosticsPromptObservation&) = delete;

  // The first reading.
  void start() { modelChanged(); }
  // Called after every change of the model's state.
  void modelChanged();
  // Stops watching; a pending decision is dropped.
  void cancel();

 private:
  void decide(const DiagnosticsPromptState& state);

  Scheduler& mainLoop_;
  std::function<std::optional<DiagnosticsPromptState>()> read_;
  DiagnosticsPromptController& prompt_;
  std::function<void(bool)> record_;
  std::optional<DiagnosticsPromptState> last_;
  TaskHandle pending_;
  bool cancelled_ = false;
};

}  // namespace stowmere::ui

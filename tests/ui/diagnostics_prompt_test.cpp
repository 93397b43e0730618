// The diagnostics question: one answer per showing whatever the user presses, and the rule of
// when it is asked, in virtual time.

#include "ui/panel/diagnostics_prompt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/manual_scheduler.h"

namespace stowmere::ui {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Stands in for the prompt window and logs each open and close. Tests can then see where window
// events fall relative to the answer.
class RecordingPromptWindow final : public DiagnosticsPromptPresenting {
 public:
  std::vector<std::string> events;
  void open() override { events.push_back("open"); }
  void close() override { events.push_back("close"); }
};

struct PromptFixture {
  RecordingPromptWindow window;
  // Declared after window, because members initialize in declaration order and the controller is
  // built with a reference to it.
  DiagnosticsPromptController prompt{window};
  std::vector<bool> answers;
  // Each call returns a handler that appends its share value to answers.
  DiagnosticsPromptController::ChoiceHandler record() {
    return [this](bool share) { answers.push_back(share); };
  }
};

TEST(DiagnosticsPromptTest, EveryWayOfAnsweringAnswersOnceAfterTheWindowIsGone) {
  struct Case {
    const char* name;
    std::function<void(DiagnosticsPromptController&)> answer;
    std::vector<bool> answers;
  };
  // Share, Not now, Escape and the close button each answer exactly once. Return answers nothing
  // and leaves the prompt shown. Inputs after the first answer are ignored.
  const std::vector<Case> cases{
      {"Share diagnostics", [](auto& prompt) { prompt.choose(true); }, {true}},
      {"Not now", [](auto& prompt) { prompt.choose(false); }, {false}},
      {"Escape",
       [](auto& prompt) { prompt.keyPressed(DiagnosticsPromptController::Key::escape); },
       {false}},
      {"close button", [](auto& prompt) { EXPECT_FALSE(prompt.shouldClose()); }, {false}},
      {"Return",
       [](auto& prompt) { prompt.keyPressed(DiagnosticsPromptController::Key::returnKey); },
       {}},
      {"Share, then Escape before the window went",
       [](auto& prompt) {
         prompt.choose(true);
         prompt.keyPressed(DiagnosticsPromptController::Key::escape);
         prompt.choose(false);
       },
       {true}},
  };
  for (const auto& c : cases) {
    PromptFixture f;
    std::vector<std::string> seenByHandler;
    // The handler copies the window log when it runs. The check below therefore proves the window
    // had already closed when the answer was delivered.
    f.prompt.show([&](bool share) {
      seenByHandler = f.window.events;
      f.answers.push_back(share);
    });
    c.answer(f.prompt);
    EXPECT_EQ(f.answers, c.answers) << c.name;
    if (!c.answers.empty()) {
      EXPECT_THAT(seenByHandler, ElementsAre("open", "close")) << c.name;
      EXPECT_FALSE(f.prompt.isShown()) << c.name;
    } else {
      EXPECT_TRUE(f.prompt.isShown()) << c.name;
    }
  }
}

TEST(DiagnosticsPromptTest, ShowingTwiceKeepsOneWindowAndTheFirstHandler) {
  PromptFixture f;
  bool secondCalled = false;
  f.prompt.show(f.record());
  // A second show while the prompt is shown neither reopens the window nor replaces the first
  // handler.
  f.prompt.show([&](bool) { secondCalled = true; });
  f.prompt.choose(true);
  EXPECT_THAT(f.window.events, ElementsAre("open", "close"));
  EXPECT_THAT(f.answers, ElementsAre(true));
  EXPECT_FALSE(secondCalled);
}

TEST(DiagnosticsPromptTest, ClosingAnswersNothingAndALaterShowingAsksAgain) {
  PromptFixture f;
  f.prompt.show(f.record());
  // close() dismisses without answering. The next show opens the window again and uses the new
  // handler.
  f.prompt.close();
  EXPECT_THAT(f.answers, IsEmpty());
  f.prompt.show(f.record());
  f.prompt.choose(false);
  EXPECT_THAT(f.window.events, ElementsAre("open", "close", "open", "close"));
  EXPECT_THAT(f.answers, ElementsAre(false));
}

// The model as the observation reads it, in virtual time.
struct ObservationFixture : PromptFixture {
  VirtualClock clock;
  ManualScheduler mainLoop{clock};
  // A nullopt state means the model is gone. In these tests, {false, false} is the applying state,
  // {false, true} the idle unanswered one, and {true, false} answered.
  std::optional<DiagnosticsPromptState> state = DiagnosticsPromptState{false, false};
  DiagnosticsPromptObservation observation{mainLoop, [this] { return state; }, prompt,
                                           [this](bool share) {
                                             answers.push_back(share);
                                             // Like the model, the handler stores an answer and
                                             // then notifies the observation. Without the
                                             // notification, the observation would keep reading a
                                             // stale state.
                                             state = DiagnosticsPromptState{true, false};
                                             observation.modelChanged();
                                           }};
  void becomes(std::optional<DiagnosticsPromptState> next) {
    state = next;
    // Every state change must be followed by modelChanged, because the observation reads the state
    // through the getter when told.
    observation.modelChanged();
  }
};

TEST(DiagnosticsPromptTest, AskedASecondAfterTheModelBecameIdleAndOnlyWithoutAnAnswer) {
  ObservationFixture f;
  f.observation.start();
  // Applying: not to be asked now.
  f.mainLoop.advanceBy(milliseconds(3000));
  EXPECT_THAT(f.window.events, IsEmpty());
  // Idle after the apply: asked once the state has held for a second, not before.
  f.becomes(DiagnosticsPromptState{false, true});
  f.mainLoop.advanceBy(milliseconds(900));
  EXPECT_THAT(f.window.events, IsEmpty());
  // Reporting an identical state does not restart the one-second wait, so 900 plus 100 ms opens
  // the prompt at exactly 1000.
  f.becomes(DiagnosticsPromptState{false, true});  // the same state again: the wait goes on
  f.mainLoop.advanceBy(milliseconds(100));
  EXPECT_THAT(f.window.events, ElementsAre("open"));
  // The answer is stored; the prompt stays closed for good.
  f.prompt.choose(true);
  f.mainLoop.advanceBy(milliseconds(5000));
  EXPECT_THAT(f.window.events, ElementsAre("open", "close"));
  EXPECT_THAT(f.answers, ElementsAre(true));
}

TEST(DiagnosticsPromptTest, ABusySpellShorterThanASecondPutsTheQuestionOff) {
  ObservationFixture f;
  f.becomes(DiagnosticsPromptState{false, true});
  // A 600 ms idle spell broken by a busy one restarts the clock. After returning to idle, 999 ms
  // is not enough and the 1000th millisecond opens it.
  f.mainLoop.advanceBy(milliseconds(600));
  f.becomes(DiagnosticsPromptState{false, false});  // an automatic apply starts
  f.mainLoop.advanceBy(milliseconds(600));
  f.becomes(DiagnosticsPromptState{false, true});
  f.mainLoop.advanceBy(milliseconds(999));
  EXPECT_THAT(f.window.events, IsEmpty());
  f.mainLoop.advanceBy(milliseconds(1));
  EXPECT_THAT(f.window.events, ElementsAre("open"));
}

TEST(DiagnosticsPromptTest, AnAnswerGivenElsewhereClosesTheOpenPrompt) {
  ObservationFixture f;
  f.becomes(DiagnosticsPromptState{false, true});
  f.mainLoop.advanceBy(milliseconds(1000));
  ASSERT_TRUE(f.prompt.isShown());
  // The prompt is closed without calling the answer handler, so answers stays empty.
  f.becomes(DiagnosticsPromptState{true, false});  // chosen in settings
  f.mainLoop.advanceBy(milliseconds(1000));
  EXPECT_FALSE(f.prompt.isShown());
  EXPECT_THAT(f.answers, IsEmpty());
}

TEST(DiagnosticsPromptTest, NothingHappensOnceTheModelIsGoneOrTheObservationCancelled) {
  ObservationFixture gone;
  gone.becomes(DiagnosticsPromptState{false, true});
  // The state is reset without modelChanged, so the pending check finds no model when it fires and
  // opens nothing.
  gone.state.reset();
  gone.mainLoop.advanceBy(milliseconds(2000));
  EXPECT_THAT(gone.window.events, IsEmpty());

  ObservationFixture cancelled;
  cancelled.becomes(DiagnosticsPromptState{false, true});
  cancelled.observation.cancel();
  // After cancel, further notifications are ignored, even ones that would have started a new wait.
  cancelled.becomes(DiagnosticsPromptState{false, true});
  cancelled.mainLoop.advanceBy(milliseconds(2000));
  EXPECT_THAT(cancelled.window.events, IsEmpty());
}

}  // namespace
}  // namespace stowmere::ui

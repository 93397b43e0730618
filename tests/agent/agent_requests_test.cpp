// The agent's requests on the demo desktop, in virtual time: each runs through the model's own
// command and is answered with its progress and the notice it left; one operation at a time, in
// the order they came; a client that goes away doesn't stop its apply; followers hear everything.

#include "agent/agent_requests.h"

#include <map>
#include <vector>

#include "app_model_harness.h"
#include "storage/profile_store.h"

namespace stowmere::agent {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// The connections, as the decoded messages each client was sent.
struct RecordingClients final : ClientConnections {
  void send(ClientId client, std::string line) override {
    messages[client].push_back(decodeMessage(line));
    if (std::holds_alternative<Result>(messages[client].back())) answered.push_back(client);
  }
  void close(ClientId client) override { closed.push_back(client); }

  // The client's messages of one type.
  template <typename T>
  std::vector<T> of(ClientId client) const {
    std::vector<T> found;
    if (!messages.contains(client)) return found;
    for (const auto& message : messages.at(client)) {
      if (const auto* value = std::get_if<T>(&message)) found.push_back(*value);
    }
    return found;
  }
  std::vector<std::string> labels(ClientId client) const {
    std::vector<std::string> found;
    for (const auto& progress : of<Progress>(client)) found.push_back(progress.label);
    return found;
  }

  std::map<ClientId, std::vector<Message>> messages;
  std::vector<ClientId> answered;  // whose results came, in the order they came
  std::vector<ClientId> closed;
};

std::string request(Command command, std::string name = {}) {
  return encodeRequest({command, std::move(name)});
}

class AgentRequestsTest : public ::testing::Test {
 protected:
  AgentRequestsTest() {
    harness_.runsAutomaticChecks = true;
    harness_.start();
    harness_.settle();  // the start-up check
    harness_.save("Work");
    dispatcher_.emplace(
        *harness_.model, clients_, Hello{kProtocolVersion, 77, "test"},
        [] {
          return nlohmann::json{{"runtimeReady", true}};
        },
        harness_.logging);
    // As the agent's host wires them: notices are published to the followers.
    harness_.model->setChangeHandler([this] { dispatcher_->modelChanged(); });
    harness_.model->setNoticeHandler(
        [this](const UserNotice& notice) { dispatcher_->publish(NoticeEvent{notice}); });
  }

  void shuffle() {
    harness_.edit([](World& world) { userShuffle(world, 7); });
  }
  World world() {
    World copy;
    harness_.edit([&](World& world) { copy = world; });
    return copy;
  }
  const AppModelState& state() { return harness_.model->state(); }
  // Lets virtual time pass (an automatic check waits for the displays to settle), with the
  // background work done as it comes.
  void run(std::chrono::milliseconds duration) {
    for (auto passed = 0ms; passed < duration; passed += 10ms) {
      harness_.settle();
      harness_.scheduler.advanceBy(10ms);
    }
    harness_.settle();
  }

  testing::ModelHarness harness_;
  RecordingClients clients_;
  std::optional<RequestDispatcher> dispatcher_;
};

TEST_F(AgentRequestsTest, AnApplyAndItsUndoGoThroughTheModelAndAreAnswered) {
  shuffle();
  const auto shuffled = world();
  dispatcher_->connected(1);
  dispatcher_->received(1, request(Command::apply, " Work "));
  EXPECT_TRUE(state().isBusy);
  harness_.settle();

  EXPECT_EQ(clients_.of<Hello>(1), (std::vector<Hello>{{kProtocolVersion, 77, "test"}}));
  EXPECT_THAT(clients_.labels(1), ElementsAre("Applying “Work”…", "Preparing Desktops…",
                                              "Opening apps…", "Moving windows into place…"));
  auto results = clients_.of<Result>(1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].notice, testing::success("“Work” was applied."));
  ASSERT_TRUE(results[0].report);
  EXPECT_EQ(results[0].report->restored, 9);
  // The agent's own model applied it: it can undo it and knows the applied layout.
  EXPECT_TRUE(state().undoSnapshot);
  EXPECT_EQ(state().appliedProfileName, "Work");

  dispatcher_->received(1, request(Command::undo));
  harness_.settle();
  results = clients_.of<Result>(1);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].notice,
            testing::success("Your windows are back in their previous positions."));
  EXPECT_EQ(results[1].report, std::nullopt);
  for (const auto& window : shuffled.windows) {
    EXPECT_EQ(world().findWindow(window.id)->frame, window.frame) << window.title;
  }

  dispatcher_->received(1, request(Command::undo));
  results = clients_.of<Result>(1);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[2].notice, testing::failure("There’s nothing to undo."));
  EXPECT_THAT(harness_.logging.infos,
              ::testing::Contains(RecordingLogging::Line{"Agent", "request: apply “ Work ”"}));
}

TEST_F(AgentRequestsTest, RequestsWaitForTheRunningOperationAndRunInTurn) {
  shuffle();
  dispatcher_->connected(1);
  dispatcher_->connected(2);
  // The panel (or an automatic apply) keeps the model busy first.
  harness_.model->applyProfile(harness_.profile("Work"));
  dispatcher_->received(1, request(Command::save, "Home"));
  dispatcher_->received(2, request(Command::apply, "Nowhere"));
  dispatcher_->received(2, request(Command::status));
  // A reading is answered at once, even now.
  ASSERT_EQ(clients_.of<Result>(2).size(), 1u);
  EXPECT_EQ(clients_.of<Result>(2)[0].status, (nlohmann::json{{"runtimeReady", true}}));
  EXPECT_THAT(clients_.of<Result>(1), IsEmpty());
  harness_.settle();

  const auto saved = clients_.of<Result>(1);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].notice, testing::success("“Home” was saved.\n1 window was left out: "
                                              "Keynote “Roadmap” is full screen."));
  // The save's own labels, not the apply's that ran before it.
  EXPECT_THAT(clients_.labels(1), ElementsAre("Saving “Home”…"));
  const auto missing = clients_.of<Result>(2);
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[1].notice,
            testing::failure("The “Nowhere” layout couldn’t be found. Refresh the list, then try "
                             "again."));
  EXPECT_EQ(missing[1].report, std::nullopt);
}

TEST_F(AgentRequestsTest, ALayoutRenamedByAnotherProcessIsFoundUnderItsNewName) {
  // `stowmere rename` runs in its own process and writes the folder behind the agent's back.
  ProfileStore(harness_.fileSystem, harness_.fileLocking, harness_.folder / "Profiles")
      .rename(harness_.profile("Work"), "Office");
  dispatcher_->connected(1);
  dispatcher_->received(1, request(Command::update, "Office"));
  harness_.settle();
  ASSERT_EQ(clients_.of<Result>(1).size(), 1u);
  EXPECT_EQ(clients_.of<Result>(1)[0].notice, testing::success("“Office” was updated."));
}

// Another program changes the layout folder (a sync tool, a copy, a command that ran beside the
// agent): the agent reads it again once it is quiet, and a layout newly marked automatic there
// is applied at once, as when the mark is set through the agent.
TEST_F(AgentRequestsTest, TheAgentFollowsChangesMadeToTheFolderByOtherPrograms) {
  const auto folder = harness_.folder / "Profiles";
  ASSERT_TRUE(harness_.fileWatching.isWatched(folder));
  shuffle();
  auto home = harness_.profile("Work");
  home.name = "Home";
  ProfileStore other(harness_.fileSystem, harness_.fileLocking, folder);
  other.saveNew(home);
  other.setAutoRestoreEnabled(other.loadProfile("Home"), true);
  harness_.fileWatching.changed(folder);
  harness_.fileWatching.changed(folder);  // several writes come as several calls
  harness_.scheduler.advanceBy(299ms);
  EXPECT_THROW(harness_.profile("Home"), std::runtime_error);  // still settling

  harness_.scheduler.advanceBy(1ms);
  EXPECT_EQ(harness_.profile("Home").name, "Home");
  run(3s);
  EXPECT_EQ(state().notice, testing::success("“Home” was applied automatically."));
  EXPECT_EQ(state().appliedProfileName, "Home");

  // A change that leaves the automatic layouts as they were applies nothing.
  other.deleteProfile(other.loadProfile("Work"));
  harness_.fileWatching.changed(folder);
  run(3s);
  EXPECT_THROW(harness_.profile("Work"), std::runtime_error);
  EXPECT_EQ(state().notice, testing::success("“Home” was applied automatically."));
}

TEST_F(AgentRequestsTest, BadLinesGetAnErrorAnswerAndTheAgentKeepsServing) {
  dispatcher_->connected(1);
  dispatcher_->received(1, "{not json");
  dispatcher_->received(1, R"({"version": 9, "command": "status"})");
  dispatcher_->tooLong(2);
  dispatcher_->received(1, request(Command::status));

  const auto errors = clients_.of<ErrorAnswer>(1);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].code, "malformed");
  EXPECT_EQ(errors[1].code, "version");
  EXPECT_THAT(clients_.closed, ElementsAre(2));
  EXPECT_EQ(clients_.of<Result>(1).size(), 1u);
}

TEST_F(AgentRequestsTest, AClientThatGoesAwayDoesNotStopItsApply) {
  shuffle();
  dispatcher_->connected(1);
  dispatcher_->received(1, request(Command::apply, "Work"));
  harness_.background.runNext();
  harness_.scheduler.runDue();
  dispatcher_->disconnected(1);
  const auto sentBefore = clients_.messages[1].size();
  harness_.settle();

  EXPECT_EQ(state().notice, testing::success("“Work” was applied."));
  EXPECT_TRUE(state().undoSnapshot);
  EXPECT_EQ(clients_.messages[1].size(), sentBefore);  // nothing more reaches it
}

TEST_F(AgentRequestsTest, FollowersHearNoticesProgressAndWhatIsPublished) {
  shuffle();
  dispatcher_->connected(1);
  dispatcher_->connected(2);
  dispatcher_->received(1, request(Command::events));
  dispatcher_->received(2, request(Command::apply, "Work"));
  harness_.settle();
  dispatcher_->publish(DecisionEvent{"skipped (already_applied): 2 display(s)"});

  EXPECT_THAT(clients_.of<Event>(1),
              ElementsAre(Event{ProgressEvent{"Applying “Work”…"}},
                          Event{ProgressEvent{"Preparing Desktops…"}},
                          Event{ProgressEvent{"Opening apps…"}},
                          Event{ProgressEvent{"Moving windows into place…"}},
                          Event{NoticeEvent{testing::success("“Work” was applied.")}},
                          Event{DecisionEvent{"skipped (already_applied): 2 display(s)"}}));
  EXPECT_THAT(clients_.of<Event>(2), IsEmpty());  // a client that didn't ask hears nothing
}

TEST_F(AgentRequestsTest, StoppingRefusesWaitingRequestsButAnswersTheRunningOne) {
  shuffle();
  dispatcher_->connected(1);
  dispatcher_->connected(2);
  dispatcher_->received(1, request(Command::apply, "Work"));
  dispatcher_->received(2, request(Command::undo));
  dispatcher_->stop();
  dispatcher_->received(2, request(Command::status));
  harness_.settle();

  ASSERT_EQ(clients_.of<Result>(1).size(), 1u);
  EXPECT_EQ(clients_.of<Result>(1)[0].notice, testing::success("“Work” was applied."));
  const auto refused = clients_.of<ErrorAnswer>(2);
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].code, "stopping");
  EXPECT_EQ(refused[1].code, "stopping");
  EXPECT_THAT(clients_.of<Result>(2), IsEmpty());
  EXPECT_TRUE(state().undoSnapshot);  // the waiting undo never ran
}

// Each request is answered from its own command's outcome: what the command said, its report or
// plan, or why it was refused; the dispatcher reads nothing off the model's state to find it.
struct AnswerCase {
  std::string name;
  bool applyFirst = false;  // an apply the request may undo
  Request request;
  std::optional<UserNotice> notice;
  bool hasReport = false;
  bool hasPlan = false;
  OutcomeClass outcome = OutcomeClass::success;
};
void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.name; }

class AgentAnswerTest : public AgentRequestsTest,
                        public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AgentAnswerTest, TheClientGetsItsCommandsOwnOutcome) {
  const auto& row = GetParam();
  shuffle();
  if (row.applyFirst) {
    harness_.model->applyProfile(harness_.profile("Work"));
    harness_.settle();
  }
  // A notice of another command is on show while the request runs.
  harness_.model->setProfileName("Other");
  harness_.model->saveCurrentLayout();
  harness_.settle();
  ASSERT_EQ(state().notice, testing::success("“Other” was saved.\n1 window was left out: "
                                             "Keynote “Roadmap” is full screen."));

  dispatcher_->connected(1);
  dispatcher_->received(1, encodeRequest(row.request));
  harness_.settle();

  const auto results = clients_.of<Result>(1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].notice, row.notice);
  EXPECT_EQ(results[0].outcome, row.outcome);
  EXPECT_EQ(results[0].report.has_value(), row.hasReport);
  EXPECT_EQ(results[0].plan.has_value(), row.hasPlan);
  if (row.hasReport) {
    EXPECT_EQ(results[0].report->restored, 9);
  }
  if (row.hasPlan) {
    EXPECT_EQ(results[0].plan->document.at("placed"), 9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, AgentAnswerTest,
    ::testing::Values(
        AnswerCase{"Save", false, {Command::save, "Home"},
                   testing::success("“Home” was saved.\n1 window was left out: Keynote "
                                    "“Roadmap” is full screen.")},
        AnswerCase{"SaveADuplicate",
                   false,
                   {Command::save, "Work"},
                   testing::failure("A layout named “Work” already exists."),
                   false, false, OutcomeClass::failure},
        AnswerCase{"Update", false, {Command::update, "Work"},
                   testing::success("“Work” was updated.")},
        AnswerCase{"Apply", false, {Command::apply, "Work"},
                   testing::success("“Work” was applied."), true},
        AnswerCase{"ApplyAMissingLayout",
                   false,
                   {Command::apply, "Nowhere"},
                   testing::failure("The “Nowhere” layout couldn’t be found. Refresh the list, "
                                    "then try again."),
                   false, false, OutcomeClass::failure},
        AnswerCase{"DryRun", false, {Command::plan, "Work"},
                   testing::info("Applying “Work” would place 9 windows. Nothing was changed."),
                   false, true},
        AnswerCase{"Undo", true, {Command::undo, {}},
                   testing::success("Your windows are back in their previous positions.")},
        AnswerCase{"UndoWithNothingToUndo", false, {Command::undo, {}},
                   testing::failure("There’s nothing to undo."), false, false,
                   OutcomeClass::failure},
        AnswerCase{"Rename", false, {Command::rename, "Work", "Office"},
                   testing::success("The layout was renamed.")},
        AnswerCase{"RenameToATakenName", false, {Command::rename, "Work", "Other"},
                   testing::failure("A layout named “Other” already exists."), false, false,
                   OutcomeClass::failure},
        AnswerCase{"Delete", false, {Command::remove, " Work "},
                   testing::success("“Work” was deleted.")},
        AnswerCase{"AutomaticOff", false, {Command::automatic, "Work", "", false},
                   testing::success("“Work” will no longer be applied automatically.")}),
    [](const auto& row) { return row.param.name; });

// An apply that a change of displays stops: the check that follows speaks for the displays on the
// agent's side, and the client that asked learns that its apply stopped.
TEST_F(AgentRequestsTest, AnApplyStoppedByADisplayChangeTellsItsClientItStopped) {
  shuffle();
  dispatcher_->connected(1);
  dispatcher_->received(1, request(Command::apply, "Work"));
  ASSERT_TRUE(state().isBusy);
  const auto token = harness_.model->activeRestoreCancellation();
  harness_.edit([&](World& world) {
    userDisconnectDisplay(world, testing::kStudio, harness_.clock.wallTime());
  });
  // The change is noticed on the main loop while the apply waits for the background.
  for (int step = 0; step < 1000 && !token->isCancelled(); ++step)
    harness_.scheduler.advanceBy(10ms);
  ASSERT_TRUE(token->isCancelled());
  harness_.settle();

  const auto results = clients_.of<Result>(1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].notice, testing::info("The layout was stopped before it finished."));
  EXPECT_EQ(results[0].outcome, OutcomeClass::stopped);
  EXPECT_EQ(results[0].report, std::nullopt);
  EXPECT_NE(state().notice, results[0].notice);
}

// Whatever a client sends, each line gets one answer and the agent goes on serving: numbers
// beyond a double, deep nesting, bytes that aren't UTF-8, NUL bytes, overlong lines, wrong types,
// unknown commands.
TEST_F(AgentRequestsTest, EveryHostileLineIsAnsweredAndTheAgentKeepsServing) {
  struct Case {
    std::string what;
    std::string line;
    std::string code;
  };
  const std::string digits(400, '9');
  const std::string nul(1, '\0');
  const std::vector<Case> cases{
      {"a number beyond a double", "1e400", "malformed"},
      {"one in an array", "[1e309]", "malformed"},
      {"one as the version", R"({"version": 1e400, "command": "status"})", "malformed"},
      {"one in a key nobody reads",
       R"({"version": 2, "command": "apply", "name": "Work", "x": -1e999})", "malformed"},
      {"a 400-digit version", R"({"version": )" + digits + R"(, "command": "status"})",
       "malformed"},
      {"a negative one", R"({"version": -)" + digits + R"(, "command": "status"})", "malformed"},
      {"a version just beyond 64 bits", R"({"version": 18446744073709551616, "command": "undo"})",
       "malformed"},
      {"a version of 2 and a bit", R"({"version": 2.0000000001, "command": "undo"})",
       "malformed"},
      {"arrays nested 20,000 deep", std::string(20000, '[') + std::string(20000, ']'),
       "malformed"},
      {"objects nested 10,000 deep",
       [] {
         std::string line;
         for (int i = 0; i < 10000; ++i) line += R"({"a":)";
         return line + "1" + std::string(10000, '}');
       }(),
       "malformed"},
      {"nesting left open", std::string(30000, '['), "malformed"},
      {"a name that isn't UTF-8", "{\"version\": 2, \"command\": \"save\", \"name\": \"\xc3\x28\"}",
       "malformed"},
      {"a lone surrogate", R"({"version": 2, "command": "save", "name": "\ud800"})", "malformed"},
      {"a NUL after the request", R"({"version": 2, "command": "status"})" + nul, "malformed"},
      {"a NUL in a string", R"({"version": 2, "command": "st)" + nul + R"(tus"})", "malformed"},
      {"only NUL bytes", std::string(64, '\0'), "malformed"},
      {"a second document", R"({"version": 2, "command": "status"} {})", "malformed"},
      {"a line too long", std::string(kMaxRequestBytes + 1, '['), "too-long"},
      {"the version as an object", R"({"version": {}, "command": "status"})", "malformed"},
      {"the command as an array", R"({"version": 2, "command": ["apply"]})", "malformed"},
      {"the name as a number", R"({"version": 2, "command": "apply", "name": 7})", "malformed"},
      {"the name as an object", R"({"version": 2, "command": "save", "name": {"a": 1}})",
       "malformed"},
      {"an unknown command", R"({"version": 2, "command": "format-disk"})", "malformed"},
      {"a command in capitals", R"({"version": 2, "command": "STATUS"})", "malformed"},
      {"an empty command", R"({"version": 2, "command": ""})", "malformed"},
      {"another version", R"({"version": -1, "command": "status"})", "version"},
  };
  const auto logged = harness_.logging.infos.size();
  ClientId client = 1;
  for (const auto& [what, line, code] : cases) {
    SCOPED_TRACE(what);
    dispatcher_->connected(client);
    dispatcher_->received(client, line);
    ASSERT_EQ(clients_.messages[client].size(), 2u);  // the greeting and one answer
    const auto* error = std::get_if<ErrorAnswer>(&clients_.messages[client][1]);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, code);
    EXPECT_FALSE(error->message.empty());
    ++client;
  }
  // Nothing ran, and the next client is served as ever.
  EXPECT_EQ(harness_.logging.infos.size(), logged);
  EXPECT_FALSE(state().isBusy);
  shuffle();
  dispatcher_->connected(client);
  dispatcher_->received(client, request(Command::apply, "Work"));
  harness_.settle();
  ASSERT_EQ(clients_.of<Result>(client).size(), 1u);
  EXPECT_EQ(clients_.of<Result>(client)[0].notice, testing::success("“Work” was applied."));
}

// A client that floods the agent gets a few requests queued and "busy" for the rest, at once; a
// client that comes after it is answered at once when it asks for the status, and its request
// runs before the flooder's next one.
TEST_F(AgentRequestsTest, AFloodingClientKeepsNoOtherFromItsAnswer) {
  shuffle();
  dispatcher_->connected(1);
  dispatcher_->connected(2);
  harness_.model->applyProfile(harness_.profile("Work"));  // the model is busy first
  for (int i = 0; i < 1000; ++i) dispatcher_->received(1, request(Command::plan, "Work"));
  const auto refused = clients_.of<ErrorAnswer>(1);
  ASSERT_EQ(refused.size(), 1000 - kMaxWaitingPerClient);
  EXPECT_EQ(refused[0], busyAnswer());

  const auto before = harness_.clock.now();
  dispatcher_->received(2, request(Command::status));
  ASSERT_EQ(clients_.of<Result>(2).size(), 1u);  // in no time at all, busy as the model is
  EXPECT_EQ(harness_.clock.now(), before);
  dispatcher_->received(2, request(Command::plan, "Work"));
  EXPECT_TRUE(dispatcher_->serves(2));
  harness_.settle();

  // The flooder's first request was next in line; the newcomer's ran right after it.
  ASSERT_EQ(clients_.answered.size(), 2 + kMaxWaitingPerClient);
  EXPECT_THAT(std::vector(clients_.answered.begin(), clients_.answered.begin() + 3),
              ElementsAre(2, 1, 2));  // its status, the flooder's plan, its plan
  EXPECT_FALSE(dispatcher_->serves(1));
  EXPECT_FALSE(dispatcher_->serves(2));
}

TEST_F(AgentRequestsTest, RequestsWaitingFromAllClientsAreBounded) {
  harness_.model->applyProfile(harness_.profile("Work"));
  std::size_t busy = 0;
  for (ClientId client = 1; client <= 10; ++client) {
    dispatcher_->connected(client);
    for (std::size_t i = 0; i < kMaxWaitingPerClient; ++i)
      dispatcher_->received(client, request(Command::undo));
    busy += clients_.of<ErrorAnswer>(client).size();
  }
  EXPECT_EQ(busy, 10 * kMaxWaitingPerClient - kMaxWaiting);
  harness_.settle();
  EXPECT_EQ(clients_.answered.size(), kMaxWaiting);
}

// `status` is the model's state as it stands: it reads no layout again, however many there are.
TEST_F(AgentRequestsTest, StatusIsAnsweredFromTheModelsStateWithoutReadingTheLayouts) {
  ProfileStore(harness_.fileSystem, harness_.fileLocking, harness_.folder / "Profiles")
      .rename(harness_.profile("Work"), "Office");
  dispatcher_->connected(1);
  dispatcher_->received(1, request(Command::status));
  ASSERT_EQ(clients_.of<Result>(1).size(), 1u);
  ASSERT_EQ(state().profiles.size(), 1u);
  EXPECT_EQ(state().profiles[0].name, "Work");
}

// The agent ending stops the running apply through its token: its client is told it stopped.
TEST_F(AgentRequestsTest, AnApplyStoppedByTheAgentEndingSaysSo) {
  shuffle();
  dispatcher_->connected(1);
  dispatcher_->received(1, request(Command::apply, "Work"));
  ASSERT_TRUE(state().isBusy);
  dispatcher_->stop();
  harness_.model->cancelActiveRestore(harness_.model->activeRestoreCancellation());
  harness_.settle();

  const auto results = clients_.of<Result>(1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].notice, testing::info("The layout was stopped before it finished."));
  EXPECT_EQ(results[0].outcome, OutcomeClass::stopped);
}

// Layout commands from the terminal run in the agent's own model: what it remembers of a layout
// follows at once, without waiting for another request to read the folder again.
TEST_F(AgentRequestsTest, ARenameThroughTheAgentKeepsTheAppliedLayoutByItsNewName) {
  shuffle();
  dispatcher_->connected(1);
  dispatcher_->received(1, request(Command::apply, "Work"));
  harness_.settle();
  ASSERT_EQ(state().appliedProfileName, "Work");

  Request rename{Command::rename, "Work", "Office"};
  dispatcher_->received(1, encodeRequest(rename));
  harness_.settle();
  EXPECT_EQ(state().appliedProfileName, "Office");
  EXPECT_EQ(harness_.profile("Office").name, "Office");
  EXPECT_THAT(harness_.logging.infos,
              ::testing::Contains(
                  RecordingLogging::Line{"Agent", "request: rename “Work” to “Office”"}));

  dispatcher_->received(1, request(Command::remove, "Office"));
  harness_.settle();
  EXPECT_EQ(state().appliedProfileName, std::nullopt);
  EXPECT_THAT(state().profiles, IsEmpty());
}

// Marking a layout automatic runs the check for the connected displays at once: the layout that
// matches them is applied without waiting for a display change or a wake.
TEST_F(AgentRequestsTest, MarkingALayoutAutomaticAppliesItAtOnce) {
  shuffle();
  dispatcher_->connected(1);
  dispatcher_->received(1, encodeRequest({Command::automatic, "Work", "", true}));
  run(3s);

  const auto results = clients_.of<Result>(1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].notice,
            testing::success(
                "“Work” will be applied automatically when these displays are connected."));
  EXPECT_EQ(state().notice, testing::success("“Work” was applied automatically."));
  EXPECT_EQ(state().appliedProfileName, "Work");
}

}  // namespace
}  // namespace stowmere::agent

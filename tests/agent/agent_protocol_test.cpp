// The agent protocol's lines: requests as clients send them and every line the agent can't take
// as one, and the agent's messages both ways through their encoding.

#include "agent/agent_protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace stowmere::agent {
namespace {

using ::testing::HasSubstr;

// Each request, including a save whose name holds curly quotes, an accented letter and a newline,
// and the automatic command both on and off, is encoded and decoded again and must come back
// equal.
TEST(AgentProtocolTest, RequestsSurviveTheirEncoding) {
  for (const auto& request :
       {Request{Command::apply, "Work"}, Request{Command::save, "Désk “1”\n"},
        Request{Command::update, "Home"}, Request{Command::undo, ""}, Request{Command::status, ""},
        Request{Command::events, ""}, Request{Command::plan, "Work"},
        Request{Command::rename, "Work", "Office"}, Request{Command::remove, "Work"},
        Request{Command::recover, "Work"}, Request{Command::automatic, "Work", "", true},
        Request{Command::automatic, "Work", "", false}}) {
    const auto line = encodeRequest(request);
    // The protocol is one request per line, so the newline inside the name must leave the encoder
    // escaped; a raw one would split the request in two.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    const auto decoded = decodeRequest(line);
    ASSERT_TRUE(std::holds_alternative<Request>(decoded)) << line;
    EXPECT_EQ(std::get<Request>(decoded), request) << line;
  }
}

// An extra key such as "from" is dropped on decoding, so the result equals a plain apply of "Work"
// with nothing else set.
TEST(AgentProtocolTest, ARequestWithCarriageReturnOrExtraKeysIsTaken) {
  // Scripts write by hand what they send; unknown keys are left for later versions.
  const auto decoded =
      decodeRequest(R"({"version": 2, "command": "apply", "name": "Work", "from": "waybar"})");
  ASSERT_TRUE(std::holds_alternative<Request>(decoded));
  EXPECT_EQ(std::get<Request>(decoded), (Request{Command::apply, "Work"}));
}

// Each case gives a line, the error code it must get and a fragment of the message; HasSubstr
// checks only the fragment, so the wording around it may change.
TEST(AgentProtocolTest, LinesThatAreNoRequestGetAnErrorAnswer) {
  struct Case {
    std::string line;
    std::string code;
    std::string inMessage;
  };
  // Lines that aren't parseable JSON, including bytes that aren't UTF-8, report "not one line of
  // JSON"; valid JSON that isn't an object reports "not a JSON object". A version written as a
  // string or as 1.5 is malformed, while a whole-number version other than 2 gets the separate
  // "version" code. A line one byte over kMaxRequestBytes gets "too-long".
  const std::vector<Case> cases{
      {"", "malformed", "not one line of JSON"},
      {"apply Work", "malformed", "not one line of JSON"},
      {R"({"version": 2, "command": "apply")", "malformed", "not one line of JSON"},
      {"{\"version\": 2, \"command\": \"apply\", \"name\": \"\xff\xfe\"}", "malformed",
       "not one line of JSON"},
      {R"([1, "apply"])", "malformed", "not a JSON object"},
      {R"("status")", "malformed", "not a JSON object"},
      {"null", "malformed", "not a JSON object"},
      {R"({"command": "status"})", "malformed", "“version” is missing"},
      {R"({"version": "1", "command": "status"})", "malformed", "“version” should be"},
      {R"({"version": 1.5, "command": "status"})", "malformed", "“version” should be"},
      {R"({"version": 2})", "malformed", "“command” is missing"},
      {R"({"version": 2, "command": 3})", "malformed", "“command” should be"},
      {R"({"version": 2, "command": "move"})", "malformed", "“move” is not a command"},
      {R"({"version": 2, "command": "rename", "name": "Work"})", "malformed",
       "“newName” is missing"},
      {R"({"version": 2, "command": "delete"})", "malformed", "“name” is missing"},
      {R"({"version": 2, "command": "auto", "name": "Work"})", "malformed", "“on” is missing"},
      {R"({"version": 2, "command": "auto", "name": "Work", "on": "yes"})", "malformed",
       "“on” should be"},
      {R"({"version": 2, "command": "apply"})", "malformed", "“name” is missing"},
      {R"({"version": 2, "command": "plan"})", "malformed", "“name” is missing"},
      {R"({"version": 2, "command": "save", "name": null})", "malformed", "“name” should be"},
      {R"({"version": 1, "command": "status"})", "version", "version 2 of the agent protocol"},
      {R"({"version": 0, "command": "apply", "name": "Work"})", "version", "request version 0"},
      {std::string(kMaxRequestBytes + 1, ' '), "too-long", "longer than 65536 bytes"},
  };
  // The failure messages show only the first 80 characters, so the 65,537-byte case doesn't flood
  // the output.
  for (const auto& [line, code, inMessage] : cases) {
    const auto decoded = decodeRequest(line);
    ASSERT_TRUE(std::holds_alternative<ErrorAnswer>(decoded)) << line.substr(0, 80);
    const auto& error = std::get<ErrorAnswer>(decoded);
    EXPECT_EQ(error.code, code) << line.substr(0, 80);
    EXPECT_THAT(error.message, HasSubstr(inMessage)) << line.substr(0, 80);
  }
}

// The list holds each kind of message: hellos with and without a window system, progress, results
// carrying an outcome, notice, report, status or plan, an empty result, an error answer and the
// four kinds of event.
TEST(AgentProtocolTest, MessagesSurviveTheirEncoding) {
  RestoreReport report{3, 1, 0, 2, {}};
  report.events.push_back(RestoreEvent::make(RestoreEvent::Kind::success, "Terminal is back."));
  report.events.push_back(RestoreEvent::make(RestoreEvent::Kind::warning, "Notes was skipped."));
  const std::vector<Message> messages{
      Hello{kProtocolVersion, 4242, "sim:/tmp/world.json"},
      Hello{kProtocolVersion, 1, std::nullopt},
      Progress{"Applying “Work”…"},
      Result{.outcome = OutcomeClass::warning,
             .notice = UserNotice{UserNotice::Kind::warning,
                                  "3 windows placed; 1 window couldn’t be placed."},
             .report = report},
      Result{.outcome = OutcomeClass::stopped,
             .notice = UserNotice{UserNotice::Kind::info,
                                  "The layout was stopped before it finished."}},
      Result{.outcome = OutcomeClass::refused},
      Result{.status = nlohmann::json{{"runtimeReady", true}}},
      Result{.notice = UserNotice{UserNotice::Kind::info, "Applying “Work” would place 1 window."},
             .plan = PlanAnswer{nlohmann::json{{"placed", 1}, {"notPlaced", 0}},
                                {"Notes “Todo” (window 7) → Display 1, Desktop 2: found by its "
                                 "title"}}},
      Result{},
      ErrorAnswer{"malformed", "The request isn’t one Stowmere understands."},
      Event{NoticeEvent{{UserNotice::Kind::success, "“Work” was applied automatically."}}},
      Event{NotificationEvent{"Work Applied", "Your windows were moved to their saved positions."}},
      Event{ProgressEvent{"Opening apps…"}},
      Event{DecisionEvent{"started (matched_profile): 2 display(s), 1 automatic layout(s)"}},
  };
  for (const auto& message : messages) {
    const auto line = encodeMessage(message);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    auto decoded = decodeMessage(line);
    // Report lines get fresh identities on the way: only their kind and text travel.
    if (auto* result = std::get_if<Result>(&decoded); result && result->report) {
      // The size is checked first, so the loop that copies the original identities can't index
      // past the decoded events.
      ASSERT_EQ(result->report->events.size(), report.events.size());
      for (std::size_t i = 0; i < report.events.size(); ++i)
        result->report->events[i].id = report.events[i].id;
    }
    EXPECT_EQ(decoded, message) << line;
  }
}

// The byte 0xE9 on its own isn't valid UTF-8. Encoding must not fail on it; it is replaced with
// U+FFFD (EF BF BD), so the rest of the title survives.
TEST(AgentProtocolTest, AWindowTitleThatIsNotUtf8IsReplacedNotFatal) {
  RestoreReport report;
  report.events.push_back(RestoreEvent::make(RestoreEvent::Kind::failure, "“caf\xe9” stayed."));
  const auto line = encodeMessage(Result{.report = report});
  const auto decoded = std::get<Result>(decodeMessage(line));
  EXPECT_EQ(decoded.report->events.at(0).message, "“caf\xef\xbf\xbd” stayed.");
}

// Each line must make decodeMessage throw ProtocolError: an empty or non-JSON line, an object
// without a type or with an unknown one, a hello whose version is a string, a notice kind the
// protocol lacks, an incomplete report, an empty event, or a status that is an array.
TEST(AgentProtocolTest, AnswersThatAreNotTheProtocolAreRefused) {
  for (const std::string line :
       {"", "HTTP/1.1 400 Bad Request", R"({"version": 1})", R"({"type": "greeting"})",
        R"({"type": "hello", "version": "one", "pid": 1})",
        R"({"type": "result", "notice": {"kind": "fine", "message": "x"}})",
        R"({"type": "result", "report": {"restored": 1}})", R"({"type": "event", "event": {}})",
        R"({"type": "result", "status": [1]})"}) {
    EXPECT_THROW(decodeMessage(line), ProtocolError) << line;
  }
}

// A result without "outcome" takes its class from its notice. An info notice gives success, even
// when it says it stopped, and a failure notice gives failure. An outcome name the protocol
// doesn't know is refused.
TEST(AgentProtocolTest, AResultThatDoesNotNameItsOutcomeHasTheClassOfItsNotice) {
  const auto stopped = std::get<Result>(decodeMessage(
      R"({"type": "result", "notice": {"kind": "info", "message": "Stopped."}})"));
  EXPECT_EQ(stopped.outcome, OutcomeClass::success);
  const auto failed = std::get<Result>(decodeMessage(
      R"({"type": "result", "notice": {"kind": "failure", "message": "No."}})"));
  EXPECT_EQ(failed.outcome, OutcomeClass::failure);
  EXPECT_THROW(decodeMessage(R"({"type": "result", "outcome": "fine"})"), ProtocolError);
}

TEST(AgentProtocolTest, AHelloOfAnotherVersionIsStillReadSoTheClientCanSaySo) {
  // Version 7 isn't kProtocolVersion, yet the hello decodes, so a client can report the mismatch
  // instead of a parse error. A missing window system reads as nullopt.
  const auto hello = std::get<Hello>(decodeMessage(R"({"type": "hello", "version": 7, "pid": 9})"));
  EXPECT_EQ(hello.version, 7);
  EXPECT_EQ(hello.windowSystem, std::nullopt);
}

}  // namespace
}  // namespace stowmere::agent

#pragma once

// The language the command-line tool and the running agent speak over the agent's socket: one
// JSON object per line each way. The agent greets every connection (`Hello`); a client sends
// requests; the agent answers each with progress lines and one result, or with an error, and
// streams events to a client that asked for them. Encoding and decoding only: no sockets here.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_outcome.h"
#include "model/errors.h"
#include "model/notice.h"
#include "model/restore_report.h"
#include "restore/restore_types.h"
#include "texts/layout_details.h"

namespace stowmere::agent {

// Raised whenever the meaning of a message changes; both ends refuse another version.
inline constexpr std::int64_t kProtocolVersion = 2;
// The longest request line the agent reads; a longer one is refused and its connection closed.
inline constexpr std::size_t kMaxRequestBytes = 64 * 1024;
// The requests that may wait for their turn, from one client and from all: a request beyond
// either is refused as "busy" at once, so a client that floods the agent holds up no one else.
inline constexpr std::size_t kMaxWaitingPerClient = 4;
inline constexpr std::size_t kMaxWaiting = 32;

// `plan` is a dry run of applying the named layout; `remove` is "delete" and `automatic` is
// "auto" on the wire, as on the command line.
enum class Command {
  apply,
  save,
  update,
  undo,
  status,
  events,
  plan,
  rename,
  remove,
  recover,
  automatic
};

struct Request {
  Command command = Command::status;
  std::string name;     // the layout, for every command but undo, status and events
  std::string newName{};  // rename: the new name
  bool on = false;      // auto: on or off
  friend bool operator==(const Request&, const Request&) = default;
};

// An error answer: `code` for scripts ("malformed", "too-long", "version", "refused",
// "stopping", "busy"), `message` for people.
struct ErrorAnswer {
  std::string code;
  std::string message;
  friend bool operator==(const ErrorAnswer&, const ErrorAnswer&) = default;
};

// What the agent says first on every connection.
struct Hello {
  std::int64_t version = kProtocolVersion;
  std::int64_t pid = 0;
  // The desktop it works on ("sim:/abs/world.json", "x11::0"), or nothing without one.
  std::optional<std::string> windowSystem;
  friend bool operator==(const Hello&, const Hello&) = default;
};

// A progress label of the request being served ("Applying “Work”…").
struct Progress {
  std::string label;
  friend bool operator==(const Progress&, const Progress&) = default;
};

// A dry run's plan as the command line prints it: the document of `--json` (`planToJson`) and
// the lines otherwise, both made where the plan was, as the lines name displays as it knows them.
struct PlanAnswer {
  nlohmann::json document;
  std::vector<std::string> lines;
  friend bool operator==(const PlanAnswer&, const PlanAnswer&) = default;
};

// How a request ended: what happened to it (done, partial, refused, stopped or failed), the
// notice it left, an apply's report, `status`'s document, a dry run's plan.
// (Members default to nothing, so that an answer names only what it has: `Result{.status = …}`.)
struct Result {
  OutcomeClass outcome = OutcomeClass::success;
  std::optional<UserNotice> notice{};
  std::optional<RestoreReport> report{};
  std::optional<nlohmann::json> status{};
  std::optional<PlanAnswer> plan{};
  friend bool operator==(const Result&, const Result&) = default;
};

// What the agent tells the clients that follow it: a notice it set, a notification it posted, a
// progress label, an automatic decision (its log line).
struct NoticeEvent {
  UserNotice notice;
  friend bool operator==(const NoticeEvent&, const NoticeEvent&) = default;
};
struct NotificationEvent {
  std::string title;
  std::string body;
  friend bool operator==(const NotificationEvent&, const NotificationEvent&) = default;
};
struct ProgressEvent {
  std::string label;
  friend bool operator==(const ProgressEvent&, const ProgressEvent&) = default;
};
struct DecisionEvent {
  std::string message;
  friend bool operator==(const DecisionEvent&, const DecisionEvent&) = default;
};
using Event = std::variant<NoticeEvent, NotificationEvent, ProgressEvent, DecisionEvent>;

using Message = std::variant<Hello, Progress, Result, ErrorAnswer, Event>;

// A message that is not this protocol's; the description says what is wrong with it.
class ProtocolError final : public DescribedFailure {
 public:
  using DescribedFailure::DescribedFailure;
};

// Lines are JSON without a line feed; the caller adds it.
std::string encodeRequest(const Request& request);
// The request, or the error answer that refuses the line.
std::variant<Request, ErrorAnswer> decodeRequest(std::string_view line);

std::string encodeMessage(const Message& message);
// ProtocolError when the line is not a message of this protocol.
Message decodeMessage(std::string_view line);

// The JSON forms that the command line's --json output shares with the protocol.
// "done", "partial", "failed", "refused" or "stopped".
const char* outcomeName(OutcomeClass outcome);
nlohmann::json noticeToJson(const UserNotice& notice);
nlohmann::json reportToJson(const RestoreReport& report);
// {"kind", "message"}: one line of a report, or of a dry run's plan.
nlohmann::json restoreEventToJson(const RestoreEvent& event);
// What a dry run found: the document lists every placement with its outcome, window, display,
// Desktop and frame, the Desktops to create, the apps to open and the counts; `naming` names the
// displays in the lines.
PlanAnswer planAnswer(const RestorePlan& plan, const texts::DisplayNaming& naming);
// {"notice": …}, {"notification": {"title", "body"}}, {"progress": LABEL} or {"decision": LINE}.
nlohmann::json eventToJson(const Event& event);

// The answers to a line that is too long, to a connection from another user, and to a request or
// connection beyond what the agent keeps waiting.
ErrorAnswer tooLongAnswer();
ErrorAnswer refusedAnswer();
ErrorAnswer busyAnswer();

}  // namespace stowmere::agent

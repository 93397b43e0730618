/*
 * Encodes and decodes the agent protocol's lines with nlohmann::json. decodeRequest turns every
 * line it cannot use into an ErrorAnswer rather than throwing. decodeMessage turns every bad line
 * into a ProtocolError. Enum values map to their wire names by position in kCommands, kOutcomes
 * and kKinds, so each array must stay in its enum's order. planAnswer and the *ToJson helpers
 * build the JSON forms that the command line's --json output shares.
 */
#include "agent/agent_protocol.h"

#include <array>
#include <fmt/format.h>

#include "model/json_fields.h"
#include "model/localization.h"
#include "restore/window_verification.h"
#include "texts/restore_plan_texts.h"

namespace stowmere::agent {
namespace {

using nlohmann::json;
namespace io = jsonio;

// In the order of Command, whose values are cast to and from these indices; remove is "delete" and
// automatic is "auto".
constexpr std::array<std::string_view, 11> kCommands{
    "apply", "save", "update", "undo", "status", "events", "plan", "rename", "delete", "recover",
    "auto"};
// In the order of OutcomeClass.
constexpr std::array<std::string_view, 5> kOutcomes{"done", "partial", "failed", "refused",
                                                    "stopped"};
// Indexed by the kind's enum value, both when encoding and when decoding.
constexpr std::array<std::string_view, 4> kKinds{"success", "warning", "failure", "info"};

// Notices and report lines share their four kinds, in the same order.
template <typename Kind>
Kind kindNamed(const json& value, std::string_view key) {
  // The position of the matching name becomes the enum value: "failure" gives kind 2.
  const auto name = io::asString(value, key);
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i] == name) return static_cast<Kind>(i);
  }
  // An unknown name fails the whole decoding; the caller turns this into a malformed answer or a
  // ProtocolError.
  throw DecodingError(fmt::format("“{}” is not a kind", name));
}

// Invalid UTF-8 (a window title read from another program) is replaced, never a reason to fail.
std::string line(const json& document) {
  return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Any text the parser refuses throws json::exception: not only syntax (json::parse_error) but a
// number beyond a double's range ("1e400", a 400-digit integer: json::out_of_range) too.
json parsed(std::string_view text) { return json::parse(text.begin(), text.end()); }

// Needs an object with a known "kind" and a string "message".
UserNotice noticeFromJson(const json& value) {
  io::asObject(value, "notice");
  return {kindNamed<UserNotice::Kind>(io::requireMember(value, "kind"), "kind"),
          io::requireString(value, "message")};
}

// The four counts are required integers, and "events" must be an array of objects, each with a
// kind and a message; any missing member throws DecodingError.
RestoreReport reportFromJson(const json& value) {
  io::asObject(value, "report");
  RestoreReport report{io::requireInt64(value, "restored"),
                       io::requireInt64(value, "skipped"),
                       io::requireInt64(value, "failed"),
                       io::requireInt64(value, "createdSpaces"),
                       {}};
  for (const auto& event : io::asArray(io::requireMember(value, "events"), "events")) {
    io::asObject(event, "events");
    report.events.push_back(
        RestoreEvent::make(kindNamed<RestoreEvent::Kind>(io::requireMember(event, "kind"), "kind"),
                           io::requireString(event, "message")));
  }
  return report;
}

// The keys are tried in a fixed order and the first one present wins, so an object holding both
// "notice" and "progress" decodes as a NoticeEvent.
Event eventFromJson(const json& value) {
  io::asObject(value, "event");
  if (const auto* notice = io::findMember(value, "notice"))
    return NoticeEvent{noticeFromJson(*notice)};
  if (const auto* notification = io::findMember(value, "notification")) {
    io::asObject(*notification, "notification");
    return NotificationEvent{io::requireString(*notification, "title"),
                             io::requireString(*notification, "body")};
  }
  if (const auto* progress = io::findMember(value, "progress"))
    return ProgressEvent{io::asString(*progress, "progress")};
  if (const auto* decision = io::findMember(value, "decision"))
    return DecisionEvent{io::asString(*decision, "decision")};
  throw DecodingError("the event is none of notice, notification, progress, decision");
}

// Whether the command carries a layout "name" on the wire.
bool namesLayout(Command command) {
  return command != Command::undo && command != Command::status && command != Command::events;
}

// The inverse of outcomeName; the position in kOutcomes is the OutcomeClass value.
OutcomeClass outcomeNamed(const std::string& name) {
  for (std::size_t i = 0; i < kOutcomes.size(); ++i) {
    if (kOutcomes[i] == name) return static_cast<OutcomeClass>(i);
  }
  throw DecodingError(fmt::format("“{}” is not an outcome", name));
}

// "document" must be an object, kept as raw JSON, and "lines" an array of strings.
PlanAnswer planFromJson(const json& value) {
  io::asObject(value, "plan");
  const auto& document = io::requireMember(value, "document");
  io::asObject(document, "document");
  PlanAnswer plan{document, {}};
  for (const auto& text : io::asArray(io::requireMember(value, "lines"), "lines"))
    plan.lines.push_back(io::asString(text, "lines"));
  return plan;
}

// The return after the switch covers a value outside the enumerators.
const char* matchName(WindowMatchReason reason) {
  switch (reason) {
    case WindowMatchReason::folder: return "folder";
    case WindowMatchReason::title: return "title";
    case WindowMatchReason::ordinal: return "ordinal";
    case WindowMatchReason::firstFree: return "firstFree";
  }
  return "firstFree";
}

json displayJson(const ManagedDisplay& display) {
  return {{"uuid", display.uuid}, {"index", display.index}};
}

// Code "malformed", with the detail set into the localized message.
ErrorAnswer malformed(std::string detail) {
  return {"malformed", localized("The request isn’t one Stowmere understands: {}.", detail)};
}

}  // namespace

// Only the members the command needs are written: rename of "A" to "B" gives version, command
// "rename", name "A" and newName "B"; undo gives just version and command.
std::string encodeRequest(const Request& request) {
  json document{{"version", kProtocolVersion},
                {"command", kCommands[static_cast<std::size_t>(request.command)]}};
  if (namesLayout(request.command)) document["name"] = request.name;
  if (request.command == Command::rename) document["newName"] = request.newName;
  if (request.command == Command::automatic) document["on"] = request.on;
  return line(document);
}

std::variant<Request, ErrorAnswer> decodeRequest(std::string_view text) {
  // Checked before parsing, so no oversized line reaches the parser.
  if (text.size() > kMaxRequestBytes) return tooLongAnswer();
  // The parser stops at a NUL byte as at the end of the text; JSON has none, so a line with one
  // is no request, whatever comes before it.
  if (text.find('\0') != std::string_view::npos)
    return malformed(localized("it is not one line of JSON"));
  json document;
  try {
    document = parsed(text);
  } catch (const json::out_of_range&) {
    return malformed(localized("it holds a number beyond the range of a double"));
  } catch (const json::exception&) {
    return malformed(localized("it is not one line of JSON"));
  }
  // Decoding errors raised by the member readers below become malformed answers carrying their
  // detail.
  try {
    if (!document.is_object()) return malformed(localized("it is not a JSON object"));
    const auto version = io::requireInt64(document, "version");
    // Checked before the command, so a command this version doesn't know, sent by another version,
    // is answered with "version" rather than "malformed".
    if (version != kProtocolVersion) {
      return ErrorAnswer{
          "version",
          localized("This agent speaks version {} of the agent protocol, and the request version "
                    "{}. Restart the agent (“stowmere run”) so that it and the command line are "
                    "the same version of Stowmere.",
                    kProtocolVersion, version)};
    }
    const auto command = io::requireString(document, "command");
    Request request;
    // A linear search whose index is the Command value.
    std::size_t index = 0;
    while (index < kCommands.size() && kCommands[index] != command) ++index;
    if (index == kCommands.size())
      return malformed(localized("“{}” is not a command of the agent", command));
    request.command = static_cast<Command>(index);
    if (namesLayout(request.command)) request.name = io::requireString(document, "name");
    if (request.command == Command::rename)
      request.newName = io::requireString(document, "newName");
    if (request.command == Command::automatic) request.on = io::requireBool(document, "on");
    return request;
  } catch (const DecodingError& error) {
    return malformed(error.detail());
  }
}

// data() yields a null-terminated string, because each view refers to a whole string literal.
const char* outcomeName(OutcomeClass outcome) {
  return kOutcomes[static_cast<std::size_t>(outcome)].data();
}

json noticeToJson(const UserNotice& notice) {
  return {{"kind", kKinds[static_cast<std::size_t>(notice.kind)]}, {"message", notice.message}};
}

json restoreEventToJson(const RestoreEvent& event) {
  return {{"kind", kKinds[static_cast<std::size_t>(event.kind)]}, {"message", event.message}};
}

json reportToJson(const RestoreReport& report) {
  json events = json::array();
  for (const auto& event : report.events) events.push_back(restoreEventToJson(event));
  return {{"restored", report.restored},
          {"skipped", report.skipped},
          {"failed", report.failed},
          {"createdSpaces", report.createdSpaces},
          {"events", std::move(events)}};
}

// Each placement gets app, bundle identifier (null without one), title and its planned event. A
// placement with a planned target is "place", with window, match, display, Desktop and frame.
// Otherwise its outcome decides "skip", "info" or "fail".
PlanAnswer planAnswer(const RestorePlan& plan, const texts::DisplayNaming& naming) {
  json placements = json::array();
  for (const auto& placement : plan.placements) {
    const auto& saved = placement.saved;
    json entry{
        {"app", saved.app},
        {"bundleIdentifier", saved.bundleIdentifier ? json(*saved.bundleIdentifier) : json()},
        {"title", saved.title},
        {"event", restoreEventToJson(texts::plannedEvent(placement))}};
    const auto& outcome = placement.outcome.outcome;
    if (const auto planned = texts::plannedTarget(plan, placement)) {
      const auto& target = planned->target;
      entry["outcome"] = "place";
      // A window that the plan itself opens has no number or title yet, so "window" is null and
      // "match" is "openedWindow".
      entry["window"] = planned->opened
                            ? json()
                            : json{{"number", target.windowID}, {"title", target.windowTitle}};
      entry["match"] = planned->opened ? "openedWindow" : matchName(target.match);
      entry["display"] = displayJson(target.display);
      entry["desktop"] = target.spaceOrdinal;
      entry["newDesktop"] = planned->newDesktop;
      const auto frame = targetFrame(target);
      // A target without a frame gets null.
      entry["frame"] =
          frame ? json{{"x", frame->x}, {"y", frame->y}, {"w", frame->width}, {"h", frame->height}}
                : json();
    } else if (std::holds_alternative<PreparedRestore::Skipped>(outcome)) {
      entry["outcome"] = "skip";
    } else if (std::holds_alternative<PreparedRestore::Informational>(outcome)) {
      entry["outcome"] = "info";
    } else {
      entry["outcome"] = "fail";
    }
    placements.push_back(std::move(entry));
  }
  json desktops = json::array();
  for (const auto& desktop : plan.desktops) {
    // "create" is the number of Desktops to add: needed 3 with 1 existing gives 2.
    desktops.push_back({{"display", displayJson(desktop.display)},
                        {"existing", desktop.existing},
                        {"create", desktop.needed - desktop.existing}});
  }
  json applications = json::array();
  for (const auto& application : plan.applications) {
    applications.push_back({{"bundleIdentifier", application.bundleIdentifier},
                            {"app", application.app},
                            {"reopensFolders", application.reopensFolders}});
  }
  // The document and the lines are both made here, where naming knows the displays.
  return {json{{"placements", std::move(placements)},
               {"desktops", std::move(desktops)},
               {"applications", std::move(applications)},
               {"placed", plan.placedCount()},
               {"notPlaced", plan.notPlacedCount()}},
          texts::planLines(plan, naming)};
}

// Uses the same keys that eventFromJson reads back.
json eventToJson(const Event& event) {
  return std::visit(
      [](const auto& value) -> json {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, NoticeEvent>) {
          return {{"notice", noticeToJson(value.notice)}};
        } else if constexpr (std::is_same_v<T, NotificationEvent>) {
          return {{"notification", {{"title", value.title}, {"body", value.body}}}};
        } else if constexpr (std::is_same_v<T, ProgressEvent>) {
          return {{"progress", value.label}};
        } else {
          return {{"decision", value.message}};
        }
      },
      event);
}

// "type" tells the messages apart; a result writes only the optional parts it has.
std::string encodeMessage(const Message& message) {
  return line(std::visit(
      [](const auto& value) -> json {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, Hello>) {
          return {{"type", "hello"},
                  {"version", value.version},
                  {"pid", value.pid},
                  {"windowSystem", value.windowSystem ? json(*value.windowSystem) : json()}};
        } else if constexpr (std::is_same_v<T, Progress>) {
          return {{"type", "progress"}, {"label", value.label}};
        } else if constexpr (std::is_same_v<T, Result>) {
          json document{{"type", "result"}, {"outcome", outcomeName(value.outcome)}};
          if (value.notice) document["notice"] = noticeToJson(*value.notice);
          if (value.report) document["report"] = reportToJson(*value.report);
          if (value.status) document["status"] = *value.status;
          if (value.plan)
            document["plan"] = {{"document", value.plan->document}, {"lines", value.plan->lines}};
          return document;
        } else if constexpr (std::is_same_v<T, ErrorAnswer>) {
          return {{"type", "error"}, {"code", value.code}, {"message", value.message}};
        } else {
          // The remaining alternative is an Event, wrapped under "event".
          return {{"type", "event"}, {"event", eventToJson(value)}};
        }
      },
      message));
}

Message decodeMessage(std::string_view text) {
  try {
    const auto document = parsed(text);
    const auto type = io::requireString(document, "type");
    // "version" is required here too, but it is not compared with kProtocolVersion.
    if (type == "hello") {
      // The version is read first and alone, so that any later version is still recognised.
      return Hello{io::requireInt64(document, "version"), io::requireInt64(document, "pid"),
                   io::optionalString(document, "windowSystem")};
    }
    if (type == "progress") return Progress{io::requireString(document, "label")};
    if (type == "result") {
      Result result;
      if (const auto* notice = io::findMember(document, "notice"))
        result.notice = noticeFromJson(*notice);
      // An agent that doesn't name the outcome (an older one) gives it by its notice's kind.
      const auto outcome = io::optionalString(document, "outcome");
      // Example: with no "outcome", a notice of kind failure decides the class through
      // outcomeClassOf.
      result.outcome = outcome ? outcomeNamed(*outcome) : outcomeClassOf(result.notice);
      if (const auto* report = io::findMember(document, "report"))
        result.report = reportFromJson(*report);
      if (const auto* status = io::findMember(document, "status")) {
        io::asObject(*status, "status");
        // The status is kept as raw JSON after checking only that it is an object.
        result.status = *status;
      }
      if (const auto* plan = io::findMember(document, "plan")) result.plan = planFromJson(*plan);
      return result;
    }
    if (type == "error") {
      return ErrorAnswer{io::requireString(document, "code"),
                         io::requireString(document, "message")};
    }
    if (type == "event") return eventFromJson(io::requireMember(document, "event"));
    throw DecodingError(fmt::format("“{}” is not a message type", type));
  } catch (const json::exception&) {
    throw ProtocolError(localized("The agent answered something that is not JSON."));
  } catch (const DecodingError& error) {
    throw ProtocolError(
        localized("The agent’s answer isn’t one Stowmere understands: {}.", error.detail()));
  }
}

// Code "too-long"; the dispatcher closes the connection after sending it.
ErrorAnswer tooLongAnswer() {
  return {"too-long", localized("The request is longer than {} bytes; the connection is closed.",
                                kMaxRequestBytes)};
}

// Code "refused".
ErrorAnswer refusedAnswer() {
  return {"refused", localized("The agent only answers programs of the user it runs for.")};
}

// Code "busy", sent when a waiting limit is reached.
ErrorAnswer busyAnswer() {
  return {"busy",
          localized("The agent has too many requests waiting; try again when they are done.")};
}

}  // namespace stowmere::agent

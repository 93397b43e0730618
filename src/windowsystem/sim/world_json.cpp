/*
 * Converts a whole simulated World to and from one JSON object, and that object to and from
 * pretty-printed text. worldToJson builds the object record by record, and worldFromJson reverses
 * it. Reading checks the format name and version first, then reads each array, filling defaults
 * for missing keys, and last pushes every id counter past the numbers in use. Applications and
 * window templates share one field list, which is run by RecordWriter to write and by RecordReader
 * to read, so both directions use the same keys. Times are stored as whole Unix milliseconds;
 * inStoredPrecision applies that same rounding to a world in memory.
 */
#include "windowsystem/sim/world_json.h"

#include <algorithm>

#include "model/json_fields.h"
#include "model/json_record.h"
#include "model/snapshot_json.h"

namespace stowmere {

using nlohmann::json;

namespace {

// worldToJson writes this value, and worldFromJson rejects any document whose "version" differs
// from it.
constexpr std::int64_t formatVersion = 1;

// duration_cast truncates toward zero, so sub-millisecond parts are dropped: 1.9 ms after the
// epoch gives 1, and 1.9 ms before it gives -1.
std::int64_t unixMilliseconds(WallTime time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// A time the wall clock can hold (about 1678 to 2261); any other is a DecodingError naming the key,
// rather than a product that overflows into another date.
WallTime fromUnixMilliseconds(std::int64_t count, std::string_view key) {
  using std::chrono::milliseconds;
  // ceil of the lowest and floor of the highest keep every accepted count convertible back into
  // WallTime::duration without overflow.
  constexpr auto lowest = std::chrono::ceil<milliseconds>(WallTime::duration::min()).count();
  constexpr auto highest = std::chrono::floor<milliseconds>(WallTime::duration::max()).count();
  if (count < lowest || count > highest) {
    throw DecodingError("“" + std::string(key) + "” is not a time the clock can hold");
  }
  // The range check above makes this conversion exact.
  return WallTime(std::chrono::duration_cast<WallTime::duration>(milliseconds(count)));
}

std::string_view responseName(FrameResponse response) {
  switch (response) {
    case FrameResponse::accepts: return "accepts";
    case FrameResponse::refuses: return "refuses";
    case FrameResponse::ignores: return "ignores";
  }
  // Reached only for a value outside the three enumerators; it keeps the function returning a
  // name.
  return "accepts";
}

// A missing key reads as accepts. Any string other than the three names, such as "refuse", is a
// DecodingError that names the key.
FrameResponse responseFrom(const json& object, std::string_view key) {
  const auto text = jsonio::optionalString(object, key).value_or("accepts");
  for (const auto response :
       {FrameResponse::accepts, FrameResponse::refuses, FrameResponse::ignores}) {
    if (responseName(response) == text) return response;
  }
  throw DecodingError("“" + std::string(key) + "” should be accepts, refuses or ignores");
}

std::string_view automationName(FinderAutomation automation) {
  switch (automation) {
    case FinderAutomation::allowed: return "allowed";
    case FinderAutomation::denied: return "denied";
    case FinderAutomation::failing: return "failing";
  }
  return "allowed";
}

std::string_view effectName(PendingEffect::Kind kind) {
  switch (kind) {
    case PendingEffect::Kind::landMove: return "land-move";
    case PendingEffect::Kind::openWindows: return "open-windows";
    case PendingEffect::Kind::closeWindow: return "close-window";
    case PendingEffect::Kind::addDesktop: return "add-desktop";
  }
  return "land-move";
}

// A static, so optionalArray can return a reference that outlives the call.
const json emptyArray = json::array();

// A missing or null key reads as an empty array, so a world may leave out whole sections; any
// other value is checked by asArray under its key.
const json& optionalArray(const json& object, std::string_view key) {
  const auto* member = jsonio::findMember(object, key);
  if (member == nullptr || member->is_null()) return emptyArray;
  return jsonio::asArray(*member, key);
}

// Leaves the key out entirely when empty, so reading it back gives nullopt again.
void putOptional(json& object, const char* key, const std::optional<std::string>& value) {
  if (value) object[key] = *value;
}

// The world's records that follow the common rules, for writing and reading alike
// (model/json_record.h). Displays, windows, effects and the world itself have keys with rules of
// their own (defaults taken from other keys, names for values, keys written only when set).

template <typename Fields, typename Shape>
void templateFields(Fields& fields, Shape& shape) {
  // Instantiated with RecordWriter and a const shape to write, and with RecordReader and a mutable
  // shape to read. Only "title" is required when reading.
  fields.required("title", shape.title);
  fields.optional("frame", shape.frame);
  fields.optional("display", shape.displayUUID);
  fields.optional("desktop", shape.desktop);
  fields.optional("document-url", shape.documentURL);
  fields.optional("finder-folder", shape.finderFolder);
}

template <typename Fields, typename Application>
void applicationFields(Fields& fields, Application& application) {
  // Adapts templateFields to the per-record callback that records() takes for each nested window.
  // The auto& parameter lets this one lambda serve both the const and the mutable instantiation.
  const auto shapeFields = [](Fields& inner, auto& shape) { templateFields(inner, shape); };
  fields.required("pid", application.pid);
  fields.required("name", application.name);
  fields.optional("bundle-identifier", application.bundleIdentifier);
  fields.optional("installed", application.installed);
  fields.optional("running", application.running);
  fields.optional("hidden", application.hidden);
  fields.optional("launch-seconds", application.launchSeconds);
  fields.optional("windows-delay", application.windowsDelaySeconds);
  fields.records("launch-windows", application.launchWindows, "window", shapeFields);
  fields.optional("reopens-windows", application.reopensWindows);
  fields.records("saved-windows", application.savedWindows, "window", shapeFields);
}

json templatesToJson(const std::vector<WindowTemplate>& shapes) {
  json array = json::array();
  for (const auto& shape : shapes)
    array.push_back(jsonio::RecordWriter::write(
        shape, templateFields<jsonio::RecordWriter, const WindowTemplate>));
  return array;
}

// A missing or null key gives an empty list.
std::vector<WindowTemplate> templatesFromJson(const json& object, std::string_view key) {
  std::vector<WindowTemplate> shapes;
  for (const auto& item : optionalArray(object, key))
    shapes.push_back(jsonio::RecordReader::read<WindowTemplate>(
        item, "window", templateFields<jsonio::RecordReader, WindowTemplate>));
  return shapes;
}

json displayToJson(const WorldDisplay& display) {
  json spaces = json::array();
  for (const auto& space : display.spaces) {
    spaces.push_back({{"id", space.id}, {"is-native-fullscreen", space.isNativeFullscreen}});
  }
  // The frame goes through windowFrameToJson, the same encoding the snapshot records use.
  return json{{"id", display.id},
              {"uuid", display.uuid},
              {"name", display.name},
              {"frame", windowFrameToJson(display.frame)},
              {"connected", display.connected},
              {"spaces", std::move(spaces)},
              {"current-space", display.currentSpace}};
}

WorldDisplay displayFromJson(const json& object) {
  // Called for its type check alone; the returned reference is not needed.
  jsonio::asObject(object, "display");
  WorldDisplay display;
  const auto id = jsonio::requireInt64(object, "id");
  // A display id must fit in 32 bits: -1 and 4294967296 are both rejected before the cast.
  if (id < 0 || id > 0xFFFFFFFF)
    throw DecodingError("“id” of a display should be a display number");
  display.id = static_cast<std::uint32_t>(id);
  display.uuid = jsonio::requireString(object, "uuid");
  display.name = jsonio::optionalString(object, "name").value_or("");
  display.frame = windowFrameFromJson(jsonio::requireMember(object, "frame"), "frame");
  // A display counts as connected unless the key says otherwise.
  display.connected = jsonio::optionalBool(object, "connected").value_or(true);
  for (const auto& item : optionalArray(object, "spaces")) {
    jsonio::asObject(item, "spaces");
    display.spaces.push_back({jsonio::requireInt64(item, "id"),
                              jsonio::optionalBool(item, "is-native-fullscreen").value_or(false)});
  }
  // Defaults to the first space's id, or 0 when there are none: spaces [{"id":3},{"id":7}] with no
  // key give 3.
  display.currentSpace = jsonio::optionalInt64(object, "current-space")
                             .value_or(display.spaces.empty() ? 0 : display.spaces.front().id);
  return display;
}

json applicationToJson(const WorldApplication& application) {
  return jsonio::RecordWriter::write(
      application, applicationFields<jsonio::RecordWriter, const WorldApplication>);
}

WorldApplication applicationFromJson(const json& object) {
  return jsonio::RecordReader::read<WorldApplication>(
      object, "application", applicationFields<jsonio::RecordReader, WorldApplication>);
}

// Writes every plain key, defaults included; document-url, finder-folder,
// accessibility-element-lost and snap-size are added only when set.
json windowToJson(const WorldWindow& window) {
  json object{{"id", window.id},
              {"pid", window.pid},
              {"title", window.title},
              {"space-id", window.space},
              {"frame", windowFrameToJson(window.frame)},
              {"role", window.role},
              {"subrole", window.subrole},
              {"can-move", window.canMove},
              {"can-resize", window.canResize},
              {"has-ax-reference", window.hasAXReference},
              {"is-minimized", window.isMinimized},
              {"is-sticky", window.isSticky},
              {"position", responseName(window.position)},
              {"size", responseName(window.size)},
              {"move-delay", jsonio::finite(window.moveDelaySeconds, "move-delay")},
              {"move-never-lands", window.moveNeverLands}};
  putOptional(object, "document-url", window.documentURL);
  putOptional(object, "finder-folder", window.finderFolder);
  // Written only when set, so that the files of worlds that don't use it stay as they were.
  if (window.accessibilityElementLost) object["accessibility-element-lost"] = true;
  if (window.snapSize) {
    object["snap-size"] = {{"w", jsonio::finite(window.snapSize->w, "w")},
                           {"h", jsonio::finite(window.snapSize->h, "h")}};
  }
  return object;
}

// Only id, pid, title, space-id and frame are required; the other keys default to an ordinary
// movable, resizable, visible standard window.
WorldWindow windowFromJson(const json& object) {
  jsonio::asObject(object, "window");
  WorldWindow window;
  window.id = jsonio::requireInt64(object, "id");
  window.pid = jsonio::requireInt64(object, "pid");
  window.title = jsonio::requireString(object, "title");
  window.space = jsonio::requireInt64(object, "space-id");
  window.frame = windowFrameFromJson(jsonio::requireMember(object, "frame"), "frame");
  window.role = jsonio::optionalString(object, "role").value_or("AXWindow");
  window.subrole = jsonio::optionalString(object, "subrole").value_or("AXStandardWindow");
  window.canMove = jsonio::optionalBool(object, "can-move").value_or(true);
  window.canResize = jsonio::optionalBool(object, "can-resize").value_or(true);
  window.hasAXReference = jsonio::optionalBool(object, "has-ax-reference").value_or(true);
  window.isMinimized = jsonio::optionalBool(object, "is-minimized").value_or(false);
  window.isSticky = jsonio::optionalBool(object, "is-sticky").value_or(false);
  window.documentURL = jsonio::optionalString(object, "document-url");
  window.finderFolder = jsonio::optionalString(object, "finder-folder");
  window.position = responseFrom(object, "position");
  window.size = responseFrom(object, "size");
  // A null snap-size is treated like a missing one; once present, both w and h are required.
  if (const auto* snap = jsonio::findMember(object, "snap-size"); snap && !snap->is_null()) {
    jsonio::asObject(*snap, "snap-size");
    window.snapSize =
        WindowSize{jsonio::requireDouble(*snap, "w"), jsonio::requireDouble(*snap, "h")};
  }
  window.moveDelaySeconds = jsonio::optionalDouble(object, "move-delay").value_or(0);
  window.moveNeverLands = jsonio::optionalBool(object, "move-never-lands").value_or(false);
  window.accessibilityElementLost =
      jsonio::optionalBool(object, "accessibility-element-lost").value_or(false);
  return window;
}

json effectToJson(const PendingEffect& effect) {
  // The due time is stored in whole milliseconds, so any sub-millisecond part is lost on a round
  // trip.
  json object{{"kind", effectName(effect.kind)}, {"due-unix-ms", unixMilliseconds(effect.due)}};
  switch (effect.kind) {
    case PendingEffect::Kind::landMove:
      object["window"] = effect.window;
      object["space-id"] = effect.space;
      break;
    case PendingEffect::Kind::closeWindow: object["window"] = effect.window; break;
    case PendingEffect::Kind::openWindows:
      object["pid"] = effect.pid;
      object["windows"] = templatesToJson(effect.windows);
      break;
    case PendingEffect::Kind::addDesktop: object["display"] = effect.displayUUID; break;
  }
  return object;
}

PendingEffect effectFromJson(const json& object) {
  jsonio::asObject(object, "effect");
  PendingEffect effect;
  const auto kind = jsonio::requireString(object, "kind");
  bool known = false;
  // The four names differ, so at most one candidate matches.
  for (const auto candidate : {PendingEffect::Kind::landMove, PendingEffect::Kind::openWindows,
                               PendingEffect::Kind::closeWindow, PendingEffect::Kind::addDesktop}) {
    if (effectName(candidate) == kind) {
      effect.kind = candidate;
      known = true;
    }
  }
  if (!known) throw DecodingError("unknown effect “" + kind + "”");
  // A due time outside the clock's range fails, naming "due-unix-ms".
  effect.due = fromUnixMilliseconds(jsonio::requireInt64(object, "due-unix-ms"), "due-unix-ms");
  // Only the keys of the effect's kind count, as written; others are ignored like unknown keys, so
  // that a world read from a file equals the world its encoding reads back as.
  switch (effect.kind) {
    case PendingEffect::Kind::landMove:
      // A missing key reads as 0, matching a default-constructed effect.
      effect.window = jsonio::optionalInt64(object, "window").value_or(0);
      effect.space = jsonio::optionalInt64(object, "space-id").value_or(0);
      break;
    case PendingEffect::Kind::closeWindow:
      effect.window = jsonio::optionalInt64(object, "window").value_or(0);
      break;
    case PendingEffect::Kind::openWindows:
      effect.pid = jsonio::optionalInt64(object, "pid").value_or(0);
      effect.windows = templatesFromJson(object, "windows");
      break;
    case PendingEffect::Kind::addDesktop:
      effect.displayUUID = jsonio::optionalString(object, "display").value_or("");
      break;
  }
  return effect;
}

// Moves every counter past the numbers in use.
void keepCountersPastUse(World& world) {
  // These starting values are floors: even in an empty world, window numbers start at 101, pids at
  // 401 and space ids at 1.
  std::int64_t maxWindow = 100, maxSpace = 0, maxPid = 400, maxSequence = 0;
  std::uint32_t maxDisplay = 0;
  // Counters are only ever raised. Windows 105 and 230 with nextWindowNumber 0 give 231; with
  // nextWindowNumber 500 it stays 500.
  for (const auto& window : world.windows) maxWindow = std::max(maxWindow, window.id);
  for (const auto& display : world.displays) {
    maxDisplay = std::max(maxDisplay, display.id);
    for (const auto& space : display.spaces) maxSpace = std::max(maxSpace, space.id);
  }
  for (const auto& application : world.applications) maxPid = std::max(maxPid, application.pid);
  for (const auto& event : world.events) maxSequence = std::max(maxSequence, event.sequence);
  world.nextWindowNumber = std::max(world.nextWindowNumber, maxWindow + 1);
  world.nextSpaceId = std::max(world.nextSpaceId, maxSpace + 1);
  world.nextPid = std::max(world.nextPid, maxPid + 1);
  // Computed in 64 bits, so maxDisplay 0xFFFFFFFF plus one does not wrap to 0. The clamp keeps the
  // result in [1, 0xFFFFFFFF].
  world.nextDisplayNumber = static_cast<std::uint32_t>(std::clamp<std::int64_t>(
      std::max<std::int64_t>(world.nextDisplayNumber, std::int64_t{maxDisplay} + 1), 1,
      0xFFFFFFFF));
  world.nextEventSequence = std::max(world.nextEventSequence, maxSequence + 1);
}

}  // namespace

json worldToJson(const World& world) {
  json displays = json::array();
  for (const auto& display : world.displays) displays.push_back(displayToJson(display));
  json applications = json::array();
  for (const auto& application : world.applications) {
    applications.push_back(applicationToJson(application));
  }
  json windows = json::array();
  for (const auto& window : world.windows) windows.push_back(windowToJson(window));
  json failures = json::object();
  // Failure counts are keyed by operationName, and operationNamed maps them back when reading.
  for (const auto& [operation, count] : world.failures)
    failures[std::string(operationName(operation))] = count;
  json effects = json::array();
  for (const auto& effect : world.effects) effects.push_back(effectToJson(effect));
  json events = json::array();
  for (const auto& event : world.events) {
    events.push_back({{"sequence", event.sequence},
                      {"kind", event.kind},
                      {"at-unix-ms", unixMilliseconds(event.at)}});
  }
  // The counters are written as held, so reading them back keeps them unless a number in use is
  // higher.
  return json{
      {"format", worldFormatName},
      {"version", formatVersion},
      {"displays", std::move(displays)},
      {"applications", std::move(applications)},
      {"windows", std::move(windows)},
      {"main-display", world.mainDisplayUUID},
      {"menu-bar-display", world.menuBarDisplayUUID},
      {"pointer",
       {{"x", jsonio::finite(world.pointer.x, "x")}, {"y", jsonio::finite(world.pointer.y, "y")}}},
      {"home-folder", world.homeFolder},
      {"finder-automation", automationName(world.finderAutomation)},
      {"desktop-creation-delay",
       jsonio::finite(world.desktopCreationDelaySeconds, "desktop-creation-delay")},
      {"desktop-creation-never-completes", world.desktopCreationNeverCompletes},
      {"fail-next", std::move(failures)},
      {"effects", std::move(effects)},
      {"events", std::move(events)},
      {"next-window-number", world.nextWindowNumber},
      {"next-space-id", world.nextSpaceId},
      {"next-pid", world.nextPid},
      {"next-display-number", world.nextDisplayNumber},
      {"next-event-sequence", world.nextEventSequence}};
}

World worldFromJson(const json& object) {
  // "(document)" names the top level in error messages.
  jsonio::asObject(object, "(document)");
  // The format name is checked before the version, so a foreign JSON file is reported as the wrong
  // format.
  if (jsonio::requireString(object, "format") != worldFormatName) {
    throw DecodingError("“format” should be “" + std::string(worldFormatName) + "”");
  }
  if (const auto version = jsonio::requireInt64(object, "version"); version != formatVersion) {
    throw DecodingError("unsupported “version” " + std::to_string(version));
  }
  World world;
  // Displays must be read before main-display, whose default is the first display's uuid.
  for (const auto& item : optionalArray(object, "displays"))
    world.displays.push_back(displayFromJson(item));
  for (const auto& item : optionalArray(object, "applications")) {
    world.applications.push_back(applicationFromJson(item));
  }
  for (const auto& item : optionalArray(object, "windows"))
    world.windows.push_back(windowFromJson(item));
  // Defaults to the first display's uuid, or "" when there are no displays.
  world.mainDisplayUUID = jsonio::optionalString(object, "main-display")
                              .value_or(world.displays.empty() ? "" : world.displays.front().uuid);
  world.menuBarDisplayUUID = jsonio::optionalString(object, "menu-bar-display").value_or("");
  // A missing or null pointer keeps World's default position.
  if (const auto* pointer = jsonio::findMember(object, "pointer"); pointer && !pointer->is_null()) {
    jsonio::asObject(*pointer, "pointer");
    world.pointer = {jsonio::requireDouble(*pointer, "x"), jsonio::requireDouble(*pointer, "y")};
  }
  // Without the key, the folder a default-constructed World holds stays in place.
  world.homeFolder = jsonio::optionalString(object, "home-folder").value_or(world.homeFolder);
  // Defaults to allowed; a name other than the three is a DecodingError.
  const auto automation = jsonio::optionalString(object, "finder-automation").value_or("allowed");
  bool knownAutomation = false;
  for (const auto candidate :
       {FinderAutomation::allowed, FinderAutomation::denied, FinderAutomation::failing}) {
    if (automationName(candidate) == automation) {
      world.finderAutomation = candidate;
      knownAutomation = true;
    }
  }
  if (!knownAutomation)
    throw DecodingError("“finder-automation” should be allowed, denied or failing");
  world.desktopCreationDelaySeconds =
      jsonio::optionalDouble(object, "desktop-creation-delay").value_or(0);
  world.desktopCreationNeverCompletes =
      jsonio::optionalBool(object, "desktop-creation-never-completes").value_or(false);
  if (const auto* failures = jsonio::findMember(object, "fail-next");
      failures && !failures->is_null()) {
    // Each key must name an operation. The count is clamped to [0, 1000000] so it fits an int: -3
    // becomes 0 and 5000000000 becomes 1000000.
    for (const auto& [name, count] : jsonio::asObject(*failures, "fail-next").items()) {
      const auto operation = operationNamed(name);
      if (!operation) throw DecodingError("unknown operation “" + name + "” in “fail-next”");
      world.failures[*operation] =
          static_cast<int>(std::clamp<std::int64_t>(jsonio::asInt64(count, name), 0, 1'000'000));
    }
  }
  for (const auto& item : optionalArray(object, "effects"))
    world.effects.push_back(effectFromJson(item));
  for (const auto& item : optionalArray(object, "events")) {
    jsonio::asObject(item, "events");
    world.events.push_back(
        {jsonio::requireInt64(item, "sequence"), jsonio::requireString(item, "kind"),
         fromUnixMilliseconds(jsonio::requireInt64(item, "at-unix-ms"), "at-unix-ms")});
  }

  // Counters: as written, or past every number in use, so hand-written worlds need none.
  world.nextWindowNumber = jsonio::optionalInt64(object, "next-window-number").value_or(0);
  world.nextSpaceId = jsonio::optionalInt64(object, "next-space-id").value_or(0);
  world.nextPid = jsonio::optionalInt64(object, "next-pid").value_or(0);
  // Clamped into the 32-bit range before the cast: -5 becomes 0, and keepCountersPastUse then
  // raises it to at least 1.
  world.nextDisplayNumber = static_cast<std::uint32_t>(std::clamp<std::int64_t>(
      jsonio::optionalInt64(object, "next-display-number").value_or(0), 0, 0xFFFFFFFF));
  world.nextEventSequence = jsonio::optionalInt64(object, "next-event-sequence").value_or(0);
  // Runs last, because it scans the displays, applications, windows and events read above.
  keepCountersPastUse(world);
  return world;
}

std::string encodeWorld(const World& world) {
  // The text ends with a newline after the pretty-printed object.
  return jsonio::dumpPretty(worldToJson(world)) + "\n";
}

// Parsing happens first, so malformed text fails in jsonio::parse before any key is checked.
World decodeWorld(std::string_view text) { return worldFromJson(jsonio::parse(text)); }

// Truncates each time to whole milliseconds, as encoding does: a due time 1234.7 ms after the
// epoch becomes 1234 ms. It also raises the counters as decoding does.
World inStoredPrecision(World world) {
  const auto stored = [](WallTime time) {
    // Truncation toward zero always yields a count within the accepted range, so this check never
    // fails here.
    return fromUnixMilliseconds(unixMilliseconds(time), "time");
  };
  for (auto& effect : world.effects) effect.due = stored(effect.due);
  for (auto& event : world.events) event.at = stored(event.at);
  keepCountersPastUse(world);
  return world;
}

}  // namespace stowmere

#include "model/snapshot_json.h"

#include "model/errors.h"
#include "model/json_fields.h"

namespace stowmere {

using nlohmann::json;

namespace {

std::vector<std::int64_t> integerList(const json& object, std::string_view key) {
  const json& array = jsonio::asArray(jsonio::requireMember(object, key), key);
  std::vector<std::int64_t> values;
  values.reserve(array.size());
  for (const auto& value : array) values.push_back(jsonio::asInt64(value, key));
  return values;
}

}  // namespace

json windowFrameToJson(const WindowFrame& frame) { return jsonio::frameToJson(frame); }

WindowFrame windowFrameFromJson(const json& object, std::string_view key) {
  return jsonio::frameFromJson<WindowFrame>(object, key);
}

json managedDisplayToJson(const ManagedDisplay& display) {
  return json{{"id", display.id},         {"uuid", display.uuid},
              {"index", display.index},   {"frame", windowFrameToJson(display.frame)},
              {"spaces", display.spaces}, {"has-focus", display.hasFocus}};
}

ManagedDisplay managedDisplayFromJson(const json& object) {
  jsonio::asObject(object, "display");
  ManagedDisplay display;
  display.id = jsonio::requireInt64(object, "id");
  display.uuid = jsonio::requireString(object, "uuid");
  display.index = jsonio::requireInt64(object, "index");
  display.frame = windowFrameFromJson(jsonio::requireMember(object, "frame"), "frame");
  display.spaces = integerList(object, "spaces");
  display.hasFocus = jsonio::requireBool(object, "has-focus");
  return display;
}

json managedSpaceToJson(const ManagedSpace& space) {
  return json{{"id", space.id},
              {"uuid", space.uuid},
              {"index", space.index},
              {"display", space.display},
              {"windows", space.windows},
              {"has-focus", space.hasFocus},
              {"is-visible", space.isVisible},
              {"is-native-fullscreen", space.isNativeFullscreen}};
}

ManagedSpace managedSpaceFromJson(const json& object) {
  jsonio::asObject(object, "space");
  ManagedSpace space;
  space.id = jsonio::requireInt64(object, "id");
  space.uuid = jsonio::requireString(object, "uuid");
  space.index = jsonio::requireInt64(object, "index");
  space.display = jsonio::requireInt64(object, "display");
  space.windows = integerList(object, "windows");
  space.hasFocus = jsonio::requireBool(object, "has-focus");
  space.isVisible = jsonio::requireBool(object, "is-visible");
  space.isNativeFullscreen = jsonio::requireBool(object, "is-native-fullscreen");
  return space;
}

json managedWindowToJson(const ManagedWindow& window) {
  json object{{"id", window.id},
              {"pid", window.pid},
              {"app", window.app},
              {"title", window.title},
              {"display", window.display},
              {"space", window.space},
              {"frame", windowFrameToJson(window.frame)},
              {"role", window.role},
              {"subrole", window.subrole},
              {"root-window", window.rootWindow},
              {"can-move", window.canMove},
              {"can-resize", window.canResize},
              {"has-ax-reference", window.hasAXReference},
              {"is-native-fullscreen", window.isNativeFullscreen},
              {"is-visible", window.isVisible},
              {"is-minimized", window.isMinimized},
              {"is-hidden", window.isHidden},
              {"is-sticky", window.isSticky}};
  if (window.documentURL) object["document-url"] = *window.documentURL;
  return object;
}

ManagedWindow managedWindowFromJson(const json& object) {
  jsonio::asObject(object, "window");
  ManagedWindow window;
  window.id = jsonio::requireInt64(object, "id");
  window.pid = jsonio::optionalInt64(object, "pid").value_or(0);
  window.app = jsonio::requireString(object, "app");
  window.title = jsonio::requireString(object, "title");
  window.display = jsonio::requireInt64(object, "display");
  window.space = jsonio::requireInt64(object, "space");
  window.frame = windowFrameFromJson(jsonio::requireMember(object, "frame"), "frame");
  window.role = jsonio::optionalString(object, "role").value_or("AXWindow");
  window.subrole = jsonio::optionalString(object, "subrole").value_or("AXStandardWindow");
  window.rootWindow = jsonio::optionalBool(object, "root-window").value_or(true);
  window.canMove = jsonio::optionalBool(object, "can-move").value_or(true);
  window.canResize = jsonio::optionalBool(object, "can-resize").value_or(true);
  window.hasAXReference = jsonio::optionalBool(object, "has-ax-reference").value_or(true);
  window.isNativeFullscreen = jsonio::optionalBool(object, "is-native-fullscreen").value_or(false);
  window.isVisible = jsonio::optionalBool(object, "is-visible").value_or(true);
  window.isMinimized = jsonio::optionalBool(object, "is-minimized").value_or(false);
  window.isHidden = jsonio::optionalBool(object, "is-hidden").value_or(false);
  window.isSticky = jsonio::optionalBool(object, "is-sticky").value_or(false);
  window.documentURL = jsonio::optionalString(object, "document-url");
  return window;
}

}  // namespace stowmere

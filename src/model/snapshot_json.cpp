/*
 * Converts snapshot records to and from JSON. Each record type's keys are listed once in a field
 * template. The template is instantiated for jsonio::RecordWriter with a const record and for
 * RecordReader with a mutable one, so any key added to the list is both written and read. Frames
 * are handed to jsonio's frame helpers in both directions.
 */
#include "model/snapshot_json.h"

#include "model/errors.h"
#include "model/json_fields.h"
#include "model/json_record.h"

namespace stowmere {

using jsonio::RecordReader;
using jsonio::RecordWriter;
using nlohmann::json;

namespace {

// Each record's keys, for writing and reading alike (model/json_record.h).

template <typename Fields, typename Display>
void displayFields(Fields& fields, Display& display) {
  // Every display key is required, so a reader needs all six.
  fields.required("id", display.id);
  fields.required("uuid", display.uuid);
  fields.required("index", display.index);
  fields.required("frame", display.frame);
  fields.required("spaces", display.spaces);
  fields.required("has-focus", display.hasFocus);
}

template <typename Fields, typename Space>
void spaceFields(Fields& fields, Space& space) {
  fields.required("id", space.id);
  fields.required("uuid", space.uuid);
  fields.required("index", space.index);
  fields.required("display", space.display);
  fields.required("windows", space.windows);
  fields.required("has-focus", space.hasFocus);
  fields.required("is-visible", space.isVisible);
  fields.required("is-native-fullscreen", space.isNativeFullscreen);
}

template <typename Fields, typename Window>
void windowFields(Fields& fields, Window& window) {
  // Only six window keys are required. A missing optional key keeps the default of a fresh
  // ManagedWindow: a window without "role" reads as "AXWindow", and one without "is-visible" reads
  // as visible.
  fields.required("id", window.id);
  fields.optional("pid", window.pid);
  fields.required("app", window.app);
  fields.required("title", window.title);
  fields.required("display", window.display);
  fields.required("space", window.space);
  fields.required("frame", window.frame);
  fields.optional("role", window.role);
  fields.optional("subrole", window.subrole);
  fields.optional("root-window", window.rootWindow);
  fields.optional("can-move", window.canMove);
  fields.optional("can-resize", window.canResize);
  fields.optional("has-ax-reference", window.hasAXReference);
  fields.optional("is-native-fullscreen", window.isNativeFullscreen);
  fields.optional("is-visible", window.isVisible);
  // isMaximizedVertically and isMaximizedHorizontally have no key here, so they are never written
  // and always read back as false.
  fields.optional("is-minimized", window.isMinimized);
  fields.optional("is-hidden", window.isHidden);
  fields.optional("is-sticky", window.isSticky);
  fields.optional("document-url", window.documentURL);
}

}  // namespace

json windowFrameToJson(const WindowFrame& frame) { return jsonio::frameToJson(frame); }

WindowFrame windowFrameFromJson(const json& object, std::string_view key) {
  return jsonio::frameFromJson<WindowFrame>(object, key);
}

json managedDisplayToJson(const ManagedDisplay& display) {
  return RecordWriter::write(display, displayFields<RecordWriter, const ManagedDisplay>);
}

ManagedDisplay managedDisplayFromJson(const json& object) {
  return RecordReader::read<ManagedDisplay>(object, "display",
                                            displayFields<RecordReader, ManagedDisplay>);
}

json managedSpaceToJson(const ManagedSpace& space) {
  return RecordWriter::write(space, spaceFields<RecordWriter, const ManagedSpace>);
}

ManagedSpace managedSpaceFromJson(const json& object) {
  return RecordReader::read<ManagedSpace>(object, "space", spaceFields<RecordReader, ManagedSpace>);
}

json managedWindowToJson(const ManagedWindow& window) {
  return RecordWriter::write(window, windowFields<RecordWriter, const ManagedWindow>);
}

ManagedWindow managedWindowFromJson(const json& object) {
  return RecordReader::read<ManagedWindow>(object, "window",
                                           windowFields<RecordReader, ManagedWindow>);
}

}  // namespace stowmere

/*
 * Converts a layout to its JSON object and back. Each nested record's keys are listed once, in a
 * field template that both jsonio::RecordWriter and RecordReader walk, so writing and reading use
 * the same keys. The profile's top level is built and read by hand. decodeProfile parses the text,
 * reads it with profileFromJson and turns library exceptions raised during that reading into
 * DecodingError.
 */
#include "model/profile_json.h"

#include <fmt/format.h>

#include "model/errors.h"
#include "model/iso8601.h"
#include "model/json_fields.h"
#include "model/json_record.h"

namespace stowmere {
namespace {

using nlohmann::json;

// The layout's records, for writing and reading alike (model/json_record.h).

template <typename Fields, typename Display>
void displayFields(Fields& fields, Display& display) {
  // The same template is instantiated with a const record for writing and a mutable one for
  // reading.
  fields.required("uuid", display.uuid);
  fields.required("normalSpaceCount", display.normalSpaceCount);
  fields.optional("localizedName", display.localizedName);
  fields.optional("aspectRatio", display.aspectRatio);
}

// Written as X11 keeps them; a file without them (older, or from a Mac) leaves the states alone.
template <typename Fields, typename States>
void windowStatesFields(Fields& fields, States& states) {
  fields.optional("maximizedVertically", states.maximizedVertically);
  fields.optional("maximizedHorizontally", states.maximizedHorizontally);
  fields.optional("minimized", states.minimized);
}

template <typename Fields, typename Placement>
void placementFields(Fields& fields, Placement& placement) {
  fields.required("app", placement.app);
  fields.optional("bundleIdentifier", placement.bundleIdentifier);
  fields.required("title", placement.title);
  // The key is spelled "capturedWindowId" while the member ends in "ID". The key is what files
  // hold.
  fields.required("capturedWindowId", placement.capturedWindowID);
  fields.required("appOrdinal", placement.appOrdinal);
  fields.required("displayUUID", placement.displayUUID);
  fields.required("spaceOrdinal", placement.spaceOrdinal);
  fields.required("normalizedFrame", placement.normalizedFrame);
  fields.optional("documentURL", placement.documentURL);
  // placement.states is a std::optional. The nested template is instantiated for its element type,
  // and remove_reference on decltype carries Placement's constness over.
  fields.record("windowStates", placement.states, "windowStates",
                windowStatesFields<Fields, std::remove_reference_t<decltype(*placement.states)>>);
}

json displayToJson(const DisplayLayout& display) {
  return jsonio::RecordWriter::write(display,
                                     displayFields<jsonio::RecordWriter, const DisplayLayout>);
}

DisplayLayout displayFromJson(const json& object) {
  return jsonio::RecordReader::read<DisplayLayout>(
      object, "displayLayouts", displayFields<jsonio::RecordReader, DisplayLayout>);
}

json placementToJson(const WindowPlacement& placement) {
  return jsonio::RecordWriter::write(placement,
                                     placementFields<jsonio::RecordWriter, const WindowPlacement>);
}

WindowPlacement placementFromJson(const json& object) {
  return jsonio::RecordReader::read<WindowPlacement>(
      object, "placements", placementFields<jsonio::RecordReader, WindowPlacement>);
}

}  // namespace

nlohmann::json profileToJson(const StowmereProfile& profile) {
  // The arrays are built even when empty, so both keys are always written.
  json displays = json::array();
  for (const auto& display : profile.displayLayouts) displays.push_back(displayToJson(display));
  json placements = json::array();
  for (const auto& placement : profile.placements) placements.push_back(placementToJson(placement));
  // nlohmann::json's default object type keeps its keys sorted, so the order written here does not
  // reach the output.
  return json{{"version", profile.version},
              {"name", profile.name},
              {"capturedAt", formatInternetDateTime(profile.capturedAt)},
              {"displayLayouts", std::move(displays)},
              {"placements", std::move(placements)},
              {"autoRestoreEnabled", profile.autoRestoreEnabled}};
}

StowmereProfile profileFromJson(const nlohmann::json& object) {
  // The document is checked to be an object before any member is looked up, so a top-level array
  // or number fails here.
  jsonio::asObject(object, "(document)");
  StowmereProfile profile;
  // A missing "version" counts as 1, the first format.
  profile.version = jsonio::optionalInt64(object, "version").value_or(1);
  profile.name = jsonio::requireString(object, "name");

  const std::string capturedAt = jsonio::requireString(object, "capturedAt");
  const auto time = parseInternetDateTime(capturedAt);
  // The date is checked here so that the error quotes the text that failed to parse.
  if (!time) throw DecodingError(fmt::format("“capturedAt” is not a date: {}", capturedAt));
  profile.capturedAt = *time;

  // An absent "displayLayouts" and a null one both leave the list empty. Any other value must be
  // an array.
  if (const auto* displays = jsonio::findMember(object, "displayLayouts");
      displays != nullptr && !displays->is_null()) {
    for (const auto& display : jsonio::asArray(*displays, "displayLayouts")) {
      profile.displayLayouts.push_back(displayFromJson(display));
    }
  }
  // "placements" is required and must be an array, though it may be empty.
  for (const auto& placement :
       jsonio::asArray(jsonio::requireMember(object, "placements"), "placements")) {
    profile.placements.push_back(placementFromJson(placement));
  }
  // Before version 2 the flag did not exist: whatever such a file says, it is off.
  profile.autoRestoreEnabled =
      profile.version >= 2 && jsonio::optionalBool(object, "autoRestoreEnabled").value_or(false);
  return profile;
}

std::string encodeProfile(const StowmereProfile& profile) {
  return jsonio::dumpPretty(profileToJson(profile));
}

// Only exceptions raised while reading are caught. Whatever jsonio::parse throws passes through
// unchanged.
StowmereProfile decodeProfile(std::string_view text) {
  const json document = jsonio::parse(text);
  try {
    return profileFromJson(document);
  } catch (const json::exception& error) {
    // Whatever the library refuses while the document is read is this file's decoding error, so
    // that one bad file never stops the reading of the others.
    throw DecodingError(error.what());
  }
}

}  // namespace stowmere

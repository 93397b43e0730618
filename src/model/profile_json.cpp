#include "model/profile_json.h"

#include <fmt/format.h>

#include "model/errors.h"
#include "model/iso8601.h"
#include "model/json_fields.h"

namespace stowmere {
namespace {

using nlohmann::json;

json displayToJson(const DisplayLayout& display) {
  json object{{"uuid", display.uuid}, {"normalSpaceCount", display.normalSpaceCount}};
  if (display.localizedName) object["localizedName"] = *display.localizedName;
  if (display.aspectRatio)
    object["aspectRatio"] = jsonio::finite(*display.aspectRatio, "aspectRatio");
  return object;
}

DisplayLayout displayFromJson(const json& object) {
  jsonio::asObject(object, "displayLayouts");
  return {jsonio::requireString(object, "uuid"), jsonio::requireInt64(object, "normalSpaceCount"),
          jsonio::optionalString(object, "localizedName"),
          jsonio::optionalDouble(object, "aspectRatio")};
}

json placementToJson(const WindowPlacement& placement) {
  // Built member by member: brace-initialised objects copy every value once more, and layouts are
  // encoded on every save.
  json object = json::object();
  object["app"] = placement.app;
  object["title"] = placement.title;
  object["capturedWindowId"] = placement.capturedWindowID;
  object["appOrdinal"] = placement.appOrdinal;
  object["displayUUID"] = placement.displayUUID;
  object["spaceOrdinal"] = placement.spaceOrdinal;
  object["normalizedFrame"] = jsonio::frameToJson(placement.normalizedFrame);
  if (placement.bundleIdentifier) object["bundleIdentifier"] = *placement.bundleIdentifier;
  if (placement.documentURL) object["documentURL"] = *placement.documentURL;
  if (placement.states) {
    object["windowStates"] = {{"maximizedVertically", placement.states->maximizedVertically},
                              {"maximizedHorizontally", placement.states->maximizedHorizontally},
                              {"minimized", placement.states->minimized}};
  }
  return object;
}

WindowPlacement placementFromJson(const json& object) {
  jsonio::asObject(object, "placements");
  WindowPlacement placement;
  placement.app = jsonio::requireString(object, "app");
  placement.bundleIdentifier = jsonio::optionalString(object, "bundleIdentifier");
  placement.title = jsonio::requireString(object, "title");
  placement.capturedWindowID = jsonio::requireInt64(object, "capturedWindowId");
  placement.appOrdinal = jsonio::requireInt64(object, "appOrdinal");
  placement.displayUUID = jsonio::requireString(object, "displayUUID");
  placement.spaceOrdinal = jsonio::requireInt64(object, "spaceOrdinal");
  placement.normalizedFrame = jsonio::frameFromJson<NormalizedFrame>(
      jsonio::requireMember(object, "normalizedFrame"), "normalizedFrame");
  placement.documentURL = jsonio::optionalString(object, "documentURL");
  if (const auto* states = jsonio::findMember(object, "windowStates");
      states != nullptr && !states->is_null()) {
    jsonio::asObject(*states, "windowStates");
    placement.states =
        WindowStates{jsonio::optionalBool(*states, "maximizedVertically").value_or(false),
                     jsonio::optionalBool(*states, "maximizedHorizontally").value_or(false),
                     jsonio::optionalBool(*states, "minimized").value_or(false)};
  }
  return placement;
}

}  // namespace

nlohmann::json profileToJson(const StowmereProfile& profile) {
  json displays = json::array();
  for (const auto& display : profile.displayLayouts) displays.push_back(displayToJson(display));
  json placements = json::array();
  for (const auto& placement : profile.placements) placements.push_back(placementToJson(placement));
  return json{{"version", profile.version},
              {"name", profile.name},
              {"capturedAt", formatInternetDateTime(profile.capturedAt)},
              {"displayLayouts", std::move(displays)},
              {"placements", std::move(placements)},
              {"autoRestoreEnabled", profile.autoRestoreEnabled}};
}

StowmereProfile profileFromJson(const nlohmann::json& object) {
  jsonio::asObject(object, "(document)");
  StowmereProfile profile;
  profile.version = jsonio::optionalInt64(object, "version").value_or(1);
  profile.name = jsonio::requireString(object, "name");

  const std::string capturedAt = jsonio::requireString(object, "capturedAt");
  const auto time = parseInternetDateTime(capturedAt);
  if (!time) throw DecodingError(fmt::format("“capturedAt” is not a date: {}", capturedAt));
  profile.capturedAt = *time;

  if (const auto* displays = jsonio::findMember(object, "displayLayouts");
      displays != nullptr && !displays->is_null()) {
    for (const auto& display : jsonio::asArray(*displays, "displayLayouts")) {
      profile.displayLayouts.push_back(displayFromJson(display));
    }
  }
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

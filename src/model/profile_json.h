#pragma once

// The layout file format: one UTF-8 JSON object per layout.
//
// Written: all six profile keys always, optional keys omitted when absent (never null), keys
// sorted, pretty printed, "/" unescaped, "capturedAt" in whole UTC seconds with "Z".
// Read: "version" defaults to 1; "autoRestoreEnabled" counts only from version 2 on; missing
// "displayLayouts" is an empty list; unknown keys are ignored; anything else missing or of the
// wrong type, or an unreadable date, makes the whole document a DecodingError.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "model/profile.h"

namespace stowmere {

nlohmann::json profileToJson(
    const StowmereProfile& profile);  // EncodingError on a non-finite number
StowmereProfile profileFromJson(const nlohmann::json& object);  // DecodingError

std::string encodeProfile(const StowmereProfile& profile);
StowmereProfile decodeProfile(std::string_view text);

}  // namespace stowmere

#pragma once

// The JSON forms of the snapshot records, used by the file-driven simulated desktop and by
// scripts that read `sim show --json`.
//
// Displays and Spaces: every key written, every key required when read. Windows: "id", "app",
// "title", "display", "space" and "frame" required, every other key optional with the record's
// default. Flags and "document-url" use dashed keys; frames are {"x", "y", "w", "h"}. Unknown
// keys are ignored. A missing key or a value of the wrong type is a DecodingError.

#include <nlohmann/json.hpp>

#include "model/snapshot.h"

namespace stowmere {

nlohmann::json windowFrameToJson(const WindowFrame& frame);  // EncodingError on non-finite
WindowFrame windowFrameFromJson(const nlohmann::json& object, std::string_view key);

nlohmann::json managedDisplayToJson(const ManagedDisplay& display);
ManagedDisplay managedDisplayFromJson(const nlohmann::json& object);

nlohmann::json managedSpaceToJson(const ManagedSpace& space);
ManagedSpace managedSpaceFromJson(const nlohmann::json& object);

// Every key; "document-url" only when the window has one.
nlohmann::json managedWindowToJson(const ManagedWindow& window);
ManagedWindow managedWindowFromJson(const nlohmann::json& object);

}  // namespace stowmere

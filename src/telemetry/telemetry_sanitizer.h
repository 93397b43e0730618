#pragma once

// What may leave the machine. Every event and every operation has a fixed list of property keys;
// anything else a caller adds is dropped before the event is queued. The sanitizer then checks
// each outgoing event once more against fixed lists of keys, types and character sets, so no
// name, title, path, identifier or message can slip out through a key that a list allows.

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>

namespace stowmere {

// The property keys the event may carry; nothing for an event that is not ours (it may carry
// none).
std::optional<std::span<const std::string_view>> allowedEventKeys(std::string_view event);
// The property keys the operation's steps and error reports may carry (most carry none);
// nothing for an operation that is not ours.
std::optional<std::span<const std::string_view>> allowedOperationKeys(std::string_view operation);

// A value the string rule lets through: at most 200 characters of A–Z, a–z, 0–9 and "_.:$-".
bool isSafeTelemetryString(std::string_view text);

// The properties an outgoing event leaves with: finite numbers under the numeric keys, booleans
// under the boolean keys, safe strings under the string keys, nothing else; an exception's list
// reduced to codes and code addresses; always without location lookup and person profile.
nlohmann::json sanitizedTelemetryProperties(std::string_view event,
                                            const nlohmann::json& properties);

}  // namespace stowmere

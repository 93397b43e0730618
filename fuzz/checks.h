#pragma once

// The properties each reader of outside data must keep, whatever bytes it is given. Every check
// takes one input, feeds it to its reader and answers what went wrong: nothing, or a sentence
// naming the broken property. The system's own failures (a `Failure`) are a reader's normal answer
// to bad data; any other exception escaping is itself a finding.
//
// The fuzz targets in targets/ call these for every generated input and stop at the first
// finding; the unit tests replay the seed corpus and every input the fuzzers ever stopped at
// through the same checks, in the normal build.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace stowmere::fuzz {

// What one input revealed: nothing, or the property it broke.
using Finding = std::optional<std::string>;

// The layout file decoder: a decoded layout encodes, decodes to an equal layout (its date in whole
// seconds) and encodes to the same text again; the date keeps its year.
Finding checkLayoutFile(std::string_view input);
// The simulated desktop's world file: a decoded world encodes, decodes to the world in stored
// precision and encodes to the same text again.
Finding checkWorldFile(std::string_view input);
// URLs and folder paths: parsing keeps the text, normalizing and standardizing are idempotent, a
// path survives the trip through a file URL, and the folder Finder may be asked to open is a
// local file URL outside every application and package.
Finding checkUrl(std::string_view input);
// Layout names: trimming and composing are idempotent; a valid name normalizes to itself, is 1 to
// 96 bytes of name characters, and anything else is refused as an invalid name.
Finding checkProfileName(std::string_view input);
// Finder's reply to the window script (a descriptor tree built from the bytes): documents only
// from usable items, with a file URL and a frame of positive size, in Finder's order; Finder's
// refusals mapped to the right failure; a folder Finder reported for every window that lacks one.
Finding checkFinderReply(std::string_view input);
// The telemetry sanitizer (JSON properties, or any text as the value of every kind of key): what
// leaves is safe strings and finite numbers only, an exception's message never, and sanitizing
// again changes nothing.
Finding checkTelemetryProperties(std::string_view input);

// The agent's request decoder, fed a line from its socket: it never throws; it answers every line
// with a request or an error answer of a known code that the client can read back; a request
// decoded survives its own encoding; only a line beyond the limit is refused as too long.
Finding checkAgentRequest(std::string_view input);

struct Target {
  std::string_view name;  // the folder name below fuzz/corpus and fuzz/regressions
  Finding (*check)(std::string_view input);
};
// Every target, by the name the fuzz script and the replay test use.
std::span<const Target> targets();

}  // namespace stowmere::fuzz

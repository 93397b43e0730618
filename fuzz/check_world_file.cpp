#include "checks.h"
#include "guarded.h"
#include "windowsystem/sim/world_json.h"

namespace stowmere::fuzz {
namespace {

// Every effect's and event's time is written back as it was read: a time the clock can't hold must
// be refused, not wrapped round to another (which the round trip alone would not notice).
Finding compareTimes(std::string_view input, const std::string& encoded) {
  const auto read = nlohmann::json::parse(input);
  const auto written = nlohmann::json::parse(encoded);
  for (const auto& [list, key] : {std::pair{"effects", "due-unix-ms"}, {"events", "at-unix-ms"}}) {
    if (!read.contains(list) || read[list].is_null()) continue;
    for (std::size_t i = 0; i < read[list].size(); ++i) {
      if (read[list][i][key].get<double>() != written[list][i][key].get<double>()) {
        return std::string("a time changed: ") + read[list][i][key].dump() + " was written as " +
               written[list][i][key].dump();
      }
    }
  }
  return std::nullopt;
}

}  // namespace

Finding checkWorldFile(std::string_view input) {
  return guarded([&]() -> Finding {
    const auto decoded = decodeWorld(input);
    std::string encoded;
    try {
      encoded = encodeWorld(decoded);
    } catch (const Failure& failure) {
      return std::string("a decoded world could not be encoded: ") + failure.what();
    }
    World again;
    try {
      again = decodeWorld(encoded);
    } catch (const Failure& failure) {
      return std::string("an encoded world could not be decoded: ") + failure.what() + "\n" +
             encoded;
    }
    if (!(again == inStoredPrecision(decoded))) {
      return "the world changed through encoding:\n" + encoded + "\nbecame\n" + encodeWorld(again);
    }
    if (encodeWorld(again) != encoded) return std::string("encoding is not stable");
    return compareTimes(input, encoded);
  });
}

}  // namespace stowmere::fuzz

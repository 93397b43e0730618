#include "checks.h"
#include "guarded.h"
#include "windowsystem/sim/world_json.h"

namespace stowmere::fuzz {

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
    return std::nullopt;
  });
}

}  // namespace stowmere::fuzz

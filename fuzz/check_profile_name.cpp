/*
 * Checks the profile-name normalizer on any text. Trimming, and trimming with composing, must be
 * idempotent. A refusal must be a profileNameInvalid error and may only happen for text that is
 * empty, longer than kMaximumProfileNameBytes or holding a character a name can't have. An
 * accepted name must equal the trimmed, composed text and normalize to itself.
 */
#include "checks.h"
#include "guarded.h"
#include "model/profile_name.h"

namespace stowmere::fuzz {

Finding checkProfileName(std::string_view input) {
  return guarded([&]() -> Finding {
    const auto trimmed = trimmedText(input);
    if (trimmedText(trimmed) != trimmed) return "trimming is not idempotent: " + trimmed;
    const auto composed = trimmedComposed(input);
    if (trimmedComposed(composed) != composed) return "composing is not idempotent: " + composed;

    std::optional<std::string> name;
    try {
      // Any other StowmereError case returns a finding; profileNameInvalid leaves name empty and
      // falls through to the refusal check.
      name = normalizedProfileName(input);
    } catch (const StowmereError& error) {
      if (error.errorCase() != StowmereError::Case::profileNameInvalid) {
        return std::string("a name was refused with the wrong failure: ") + error.what();
      }
    }
    if (!name) {
      // Refused: it must really be empty, too long or hold a character a name can't have.
      if (!composed.empty() && composed.size() <= kMaximumProfileNameBytes &&
          hasOnlyNameCharacters(composed)) {
        return "a valid name was refused: " + composed;
      }
      return std::nullopt;
    }
    // Refusal is judged on composed, the same text an accepted name must equal.
    if (*name != composed) return "the stored name is not the trimmed, composed text: " + *name;
    if (name->empty() || name->size() > kMaximumProfileNameBytes) {
      return "the stored name has " + std::to_string(name->size()) + " bytes";
    }
    if (!hasOnlyNameCharacters(*name)) return "the stored name holds other characters: " + *name;
    std::string again;
    try {
      again = normalizedProfileName(*name);
    } catch (const StowmereError&) {
      return "a stored name is refused when given again: " + *name;
    }
    if (again != *name) return "normalizing is not idempotent: " + *name + " became " + again;
    return std::nullopt;
  });
}

}  // namespace stowmere::fuzz

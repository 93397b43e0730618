#pragma once

#include <string>
#include <string_view>

namespace stowmere {

// White space and line breaks removed at both ends, then Unicode NFC. Layout names are compared in
// this form, so "Work " and a decomposed "Café" find "Work" and a composed "Café".
std::string trimmedComposed(std::string_view name);

// White space and line breaks removed at both ends, nothing else changed.
std::string trimmedText(std::string_view text);

// Whether the text is not empty and made only of letters and digits of any script, spaces,
// underscores and hyphens.
bool hasOnlyNameCharacters(std::string_view text);

// The name as stored: `trimmedComposed`, 1 to 96 UTF-8 bytes, made only of letters and digits of
// any script, spaces, underscores and hyphens. Anything else is `profileNameInvalid`.
std::string normalizedProfileName(std::string_view name);

constexpr std::size_t kMaximumProfileNameBytes = 96;

}  // namespace stowmere

#pragma once

#include <string>
#include <string_view>

namespace stowmere {

// A title as compared when windows are matched: white space trimmed at both ends, letter case and
// accents folded away ("Projects", "projects" and "Projécts" fold alike).
std::string foldedTitle(std::string_view title);

// `text` as valid UTF-8: every byte sequence that isn't UTF-8 becomes U+FFFD. Window systems hand
// over what applications set, which is not always what it claims to be; layouts and JSON output
// hold only UTF-8.
std::string validUTF8(std::string_view text);

// ISO 8859-1 (Latin-1) text as UTF-8.
std::string utf8FromLatin1(std::string_view text);

}  // namespace stowmere

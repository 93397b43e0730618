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

// `text` as one line of a log that no text can forge or garble: valid UTF-8 (as `validUTF8`) in
// which every control character (line feeds, carriage returns, terminal escapes, NUL, C1 controls,
// line and paragraph separators) is written as an escape (\x0a, \u0085) and a backslash as
// \\, so that what came from outside (a layout's name) stays on its line and says only itself.
std::string loggableText(std::string_view text);

// ISO 8859-1 (Latin-1) text as UTF-8.
std::string utf8FromLatin1(std::string_view text);

}  // namespace stowmere

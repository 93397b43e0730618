#pragma once

// Comparing texts as people read them: in the user's language, letter case not counting (accents
// do), so "Office" and "office" are one name and "Résumé" sorts beside "resume".

#include <string_view>

namespace stowmere::texts {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int compareIgnoringCase(std::string_view a, std::string_view b);

inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return compareIgnoringCase(a, b) == 0;
}

}  // namespace stowmere::texts

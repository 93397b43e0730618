#pragma once

#include <string>
#include <string_view>

namespace stowmere {

// A title as compared when windows are matched: white space trimmed at both ends, letter case and
// accents folded away ("Projects", "projects" and "Projécts" fold alike).
std::string foldedTitle(std::string_view title);

}  // namespace stowmere

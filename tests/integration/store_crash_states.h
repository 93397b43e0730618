#pragma once

// What the crash test's writer and checker agree on: each layout the writer works on, as a line
// of text. The writer announces the folder's state before and after each operation; the checker
// reads the folder after a kill and must find one of the two.
//
// A layout carries its identity ("layout-N") in its first window's title and a token naming its
// content in its second, so the checker can tell layouts and versions apart whatever their names.

#include <map>
#include <optional>
#include <string>

#include "model/profile.h"

namespace stowmere::crash {

struct LayoutState {
  std::string name;
  std::string content;                  // the current version's token
  std::optional<std::string> previous;  // the previous version's token
  bool automatic = false;
  friend bool operator==(const LayoutState&, const LayoutState&) = default;
};

// Layouts by identity; a deleted one is missing.
using FolderState = std::map<int, LayoutState>;

inline std::string identityTitle(int id) { return "layout-" + std::to_string(id); }

// The identity a layout carries, or -1.
inline int identityOf(const StowmereProfile& profile) {
  if (profile.placements.empty()) return -1;
  const std::string& title = profile.placements.front().title;
  if (!title.starts_with("layout-")) return -1;
  return std::stoi(title.substr(7));
}

inline std::string contentOf(const StowmereProfile& profile) {
  return profile.placements.size() < 2 ? std::string() : profile.placements[1].title;
}

inline std::string describe(const FolderState& state) {
  std::string text;
  for (const auto& [id, layout] : state) {
    text += std::to_string(id) + ":" + layout.name + "|" + layout.content + "|" +
            layout.previous.value_or("-") + "|" + (layout.automatic ? "auto" : "manual") + ";";
  }
  return text;
}

}  // namespace stowmere::crash

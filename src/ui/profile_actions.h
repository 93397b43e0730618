#pragma once

// The layout actions that wait for the user's confirmation (rename, delete, update, recover): the
// confirmation card's texts and buttons for each, and the rules a new name must follow.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/profile.h"
#include "ui/panel_style.h"

namespace stowmere::ui {

struct ProfileAction {
  // `remove` is the delete action (`delete` being a C++ keyword).
  enum class Kind { rename, remove, update, recover };
  Kind kind = Kind::rename;
  StowmereProfile profile;
  friend bool operator==(const ProfileAction&, const ProfileAction&) = default;
};

// What the confirmation card shows for an action.
struct ConfirmationCard {
  std::string symbol;  // "pencil", "trash", "arrow.triangle.2.circlepath", "clock.arrow.circlepath"
  Tint tint = Tint::accent;
  std::string title;                  // "Delete “Work”?"
  std::string message;                // one or two sentences under the title
  std::string primaryTitle;           // "Save", "Delete", "Update", "Recover"
  bool primaryIsDestructive = false;  // drawn red, for delete
  bool returnConfirms = true;         // Return presses the primary button; never for delete
  bool hasNameField = false;          // the rename field, placeholder `namePlaceholder`
  std::string namePlaceholder;        // "Layout name"
  friend bool operator==(const ConfirmationCard&, const ConfirmationCard&) = default;
};

ConfirmationCard confirmationCard(const ProfileAction& action);

// Why `text` can't be the new name of the layout `currentName` among `profiles`, or nothing when it
// can. The text is trimmed of white space and line breaks first; then it must not be empty, be
// made of letters, digits, spaces, underscores and hyphens only, and differ (letter case not
// counting) from the current name and from every layout's name.
std::optional<std::string> renameValidationMessage(std::string_view text,
                                                   std::string_view currentName,
                                                   const std::vector<StowmereProfile>& profiles);

// Whether a new layout may be saved under this name: something other than white space.
bool isSaveableLayoutName(std::string_view name);

}  // namespace stowmere::ui

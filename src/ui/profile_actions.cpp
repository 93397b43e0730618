/*
 * Builds the confirmation card for a layout action and checks proposed layout names.
 * confirmationCard starts every card from one lambda that sets the symbol, tint, texts and button
 * title. It then adds each kind's extras: a name field for rename, and a destructive button that
 * Return does not press for delete. renameValidationMessage checks a trimmed name against the ICU
 * name pattern, the current name and every layout's name, and returns the first message that
 * applies.
 */
#include "ui/profile_actions.h"

#include <memory>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "model/localization.h"
#include "model/profile_name.h"
#include "texts/text_comparison.h"

namespace stowmere::ui {
namespace {

// Letters and digits of any script, space, underscore and hyphen: what a layout's name (and so its
// file name) may hold.
bool matchesNamePattern(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  // Compiled once, on the first call, and kept for the program's life. If compiling fails, the
  // pointer stays null and every name is rejected.
  static const std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(icu::UnicodeString(u"^[\\p{L}\\p{N} _-]+$"), 0, status));
  if (!pattern) return false;
  const auto input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // Reset because the compile step may have left an error in status, and ICU calls given a failing
  // status return at once.
  status = U_ZERO_ERROR;
  const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status) || !matcher) return false;
  // matches must cover the whole input, so "Work 2" passes and "Work/2" fails.
  const bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

}  // namespace

ConfirmationCard confirmationCard(const ProfileAction& action) {
  const auto& name = action.profile.name;
  const auto card = [](std::string symbol, Tint tint, std::string title, std::string message,
                       std::string primaryTitle) {
    ConfirmationCard made;
    made.symbol = std::move(symbol);
    made.tint = tint;
    made.title = std::move(title);
    made.message = std::move(message);
    made.primaryTitle = std::move(primaryTitle);
    return made;
  };
  switch (action.kind) {
    case ProfileAction::Kind::rename: {
      auto rename = card("pencil", Tint::accent, localized("Rename layout"),
                         localized("Enter a new name for “{}”.", name), localized("Save"));
      rename.hasNameField = true;
      rename.namePlaceholder = localized("Layout name");
      return rename;
    }
    case ProfileAction::Kind::remove: {
      auto remove =
          card("trash", Tint::red, localized("Delete “{}”?", name),
               localized("This layout will be permanently deleted. This can’t be undone."),
               localized("Delete"));
      remove.primaryIsDestructive = true;
      remove.returnConfirms = false;  // deleting takes a deliberate click
      return remove;
    }
    case ProfileAction::Kind::update:
      return card("arrow.triangle.2.circlepath", Tint::accent, localized("Update “{}”?", name),
                  localized("Save your current displays, Desktops, and window sizes. A copy of "
                            "the previous version will be kept on this Mac."),
                  localized("Update"));
    // Recover, and any kind value outside the enumerators, take the recover card below.
    case ProfileAction::Kind::recover: break;
  }
  return card("clock.arrow.circlepath", Tint::accent,
              localized("Recover the previous version of “{}”?", name),
              localized("Recover the saved layout from before its last update. Your open "
                        "windows won’t move until you apply it. The current version will be "
                        "kept as a backup."),
              localized("Recover"));
}

std::optional<std::string> renameValidationMessage(std::string_view text,
                                                   std::string_view currentName,
                                                   const std::vector<StowmereProfile>& profiles) {
  const std::string name = trimmedText(text);
  if (name.empty()) return localized("Enter a layout name.");
  if (!matchesNamePattern(name)) {
    return localized("Use letters, numbers, spaces, hyphens, or underscores.");
  }
  // This comes before the duplicate check. So retyping the current name in another case, such as
  // "work" for "Work", gets this message rather than "already exists" when the current layout is
  // among profiles.
  if (texts::equalIgnoringCase(name, currentName)) {
    return localized("Enter a name different from the current one.");
  }
  for (const auto& profile : profiles) {
    if (texts::equalIgnoringCase(name, profile.name)) {
      return localized("A layout with this name already exists.");
    }
  }
  return std::nullopt;
}

// Only emptiness after trimming is checked here, not the name pattern.
bool isSaveableLayoutName(std::string_view name) { return !trimmedText(name).empty(); }

}  // namespace stowmere::ui

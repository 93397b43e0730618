#include "ui/profile_actions.h"

#include <memory>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "model/localization.h"
#include "model/profile_name.h"
#include "ui/text_comparison.h"

namespace stowmere::ui {
namespace {

// Letters and digits of any script, space, underscore and hyphen: what a layout's name (and so its
// file name) may hold.
bool matchesNamePattern(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  static const std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(icu::UnicodeString(u"^[\\p{L}\\p{N} _-]+$"), 0, status));
  if (!pattern) return false;
  const auto input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  status = U_ZERO_ERROR;
  const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status) || !matcher) return false;
  const bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

}  // namespace

ConfirmationCard confirmationCard(const ProfileAction& action) {
  const auto& name = action.profile.name;
  ConfirmationCard card;
  switch (action.kind) {
    case ProfileAction::Kind::rename:
      card.symbol = "pencil";
      card.title = localized("Rename layout");
      card.message = localized("Enter a new name for “{}”.", name);
      card.primaryTitle = localized("Save");
      card.hasNameField = true;
      card.namePlaceholder = localized("Layout name");
      return card;
    case ProfileAction::Kind::remove:
      card.symbol = "trash";
      card.tint = Tint::red;
      card.title = localized("Delete “{}”?", name);
      card.message = localized("This layout will be permanently deleted. This can’t be undone.");
      card.primaryTitle = localized("Delete");
      card.primaryIsDestructive = true;
      card.returnConfirms = false;  // deleting takes a deliberate click
      return card;
    case ProfileAction::Kind::update:
      card.symbol = "arrow.triangle.2.circlepath";
      card.title = localized("Update “{}”?", name);
      card.message = localized(
          "Save your current displays, Desktops, and window sizes. A copy of the previous "
          "version will be kept on this Mac.");
      card.primaryTitle = localized("Update");
      return card;
    case ProfileAction::Kind::recover: break;
  }
  card.symbol = "clock.arrow.circlepath";
  card.title = localized("Recover the previous version of “{}”?", name);
  card.message = localized(
      "Recover the saved layout from before its last update. Your open windows won’t move until "
      "you apply it. The current version will be kept as a backup.");
  card.primaryTitle = localized("Recover");
  return card;
}

std::optional<std::string> renameValidationMessage(std::string_view text,
                                                   std::string_view currentName,
                                                   const std::vector<StowmereProfile>& profiles) {
  const std::string name = trimmedText(text);
  if (name.empty()) return localized("Enter a layout name.");
  if (!matchesNamePattern(name)) {
    return localized("Use letters, numbers, spaces, hyphens, or underscores.");
  }
  if (equalIgnoringCase(name, currentName)) {
    return localized("Enter a name different from the current one.");
  }
  for (const auto& profile : profiles) {
    if (equalIgnoringCase(name, profile.name)) {
      return localized("A layout with this name already exists.");
    }
  }
  return std::nullopt;
}

bool isSaveableLayoutName(std::string_view name) { return !trimmedText(name).empty(); }

}  // namespace stowmere::ui

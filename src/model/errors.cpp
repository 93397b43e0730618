/*
 * Builds the messages of the model's error types. Each error keeps its case and data and renders
 * its message through one describe function, twice: in English at construction, stored as the text
 * `what()` gives, and through the localization catalog each time errorDescription is called. Write
 * errors choose among four messages by what is known: no path, a full disk or quota, no error
 * number, or the system's reason. Telemetry codes give each StowmereError case a fixed identifier
 * that doesn't change with language.
 */
#include "model/errors.h"

#include <cerrno>
#include <cstring>

#include "model/localization.h"

namespace stowmere {
namespace {

// Produces an error's message either in English (for `what()`) or through the catalog.
enum class Language { english, localized };

// Localized text goes through the catalog with the key. English formats the key itself, so the key
// doubles as the English message and its {} placeholders. With no arguments the key is returned as
// it is, so braces in it are not read as placeholders.
template <typename... Args>
std::string text(Language language, std::string_view key, const Args&... args) {
  if (language == Language::localized) return localized(key, args...);
  if constexpr (sizeof...(Args) == 0) {
    return std::string(key);
  } else {
    return fmt::vformat(key, fmt::make_format_args(args...));
  }
}

// Reads whichever alternative the value holds. A case whose value is missing or of the other kind
// formats an empty name, or Display 0, rather than failing. The detail that the missionControl
// cases carry is not part of their messages.
std::string describe(StowmereError::Case errorCase, const StowmereError::Value& value,
                     Language language) {
  using Case = StowmereError::Case;
  const auto* name = std::get_if<std::string>(&value);
  const auto* number = std::get_if<std::int64_t>(&value);
  switch (errorCase) {
    // The sentence that was given is the message itself and is never passed through the catalog,
    // so it reads the same in both languages.
    case Case::windowSystemOperationFailed: return name ? *name : std::string();
    case Case::windowNotFound:
      return text(language, "The window is no longer open, so it couldn’t be placed.");
    case Case::missionControlControlNotFound:
      return text(language,
                  "Stowmere couldn’t find the Desktop controls. Try again or check for an app "
                  "update.");
    case Case::missionControlActionFailed:
      return text(language, "A new Desktop couldn’t be created. Wait a moment, then try again.");
    case Case::profileNotFound:
      return text(language, "The “{}” layout couldn’t be found. Refresh the list, then try again.",
                  name ? *name : std::string());
    case Case::profileAlreadyExists:
      return text(language, "A layout named “{}” already exists.", name ? *name : std::string());
    case Case::spaceCreationTimedOut:
      return text(language, "A new Desktop couldn’t be created on Display {}. Try again.",
                  number ? *number : 0);
    case Case::windowSystemUnavailable:
      return text(language, "Stowmere can’t manage windows on this version of macOS.");
    case Case::accessibilityPermissionMissing:
      return text(language, "Accessibility permission is required for Stowmere to move windows.");
    case Case::restoreCancelled:
      return text(language, "The layout was stopped before it finished.");
    case Case::profileNameInvalid:
      return text(language,
                  "Use letters, numbers, spaces, hyphens, or underscores in the layout name.");
    case Case::profileRequiresUpdateForAutomation:
      return text(language,
                  "Update this layout with the current setup before turning on automatic apply.");
    case Case::finderAutomationPermissionMissing:
      return text(language,
                  "Allow Stowmere to control Finder in System Settings > Privacy & Security > "
                  "Automation, then save the layout again.");
    case Case::finderFolderReadFailed:
      return text(language,
                  "Stowmere couldn’t read the folder in an open Finder window. Close and reopen "
                  "that Finder window, then save the layout again.");
    case Case::finderWindowMatchAmbiguous:
      return text(language,
                  "Two Finder windows look identical. Move or resize one of them slightly, then "
                  "save the layout again.");
  }
  // Reached only for a value outside the enumerators; the message is then empty.
  return {};
}

// The storage-location case names the folder when there is a path. Every other case is about a
// file, and a too-large cause gets its own message only when the path is known; without a path the
// cause is not mentioned.
std::string describe(ProfileStoreSecurityError::Case errorCase,
                     ProfileStoreSecurityError::Cause cause, const std::string& path,
                     Language language) {
  using Case = ProfileStoreSecurityError::Case;
  if (errorCase == Case::unsafeStorageLocation) {
    if (path.empty()) return text(language, "Stowmere blocked an unsafe layout storage folder.");
    return text(language, "Stowmere blocked an unsafe layout storage folder: “{}”.", path);
  }
  if (path.empty()) return text(language, "Stowmere blocked an unsafe layout file.");
  if (cause == ProfileStoreSecurityError::Cause::tooLarge) {
    return text(language, "Stowmere blocked the layout file “{}” because it’s too large.", path);
  }
  return text(language, "Stowmere blocked an unsafe layout file: “{}”.", path);
}

// The checks run in order: no path wins over a full disk, a full disk over the error number, and
// an error number of 0 drops the reason. For example, ENOSPC on "a.json" gives "The disk is full.
// “a.json” couldn’t be saved."
std::string describeWrite(int errorNumber, const std::string& path, bool diskFull,
                          Language language) {
  if (path.empty()) return text(language, "The file couldn’t be saved.");
  if (diskFull) return text(language, "The disk is full. “{}” couldn’t be saved.", path);
  if (errorNumber == 0) return text(language, "“{}” couldn’t be saved.", path);
  // The strerror text goes in as an argument, so braces in it are never read as placeholders.
  return text(language, "“{}” couldn’t be saved: {}.", path,
              std::string_view(std::strerror(errorNumber)));
}

// Decoding and encoding errors each show one fixed sentence; their detail goes only into the
// English text.
constexpr std::string_view kDecodingMessage =
    "The data couldn’t be read because it isn’t in the correct format.";
constexpr std::string_view kEncodingMessage =
    "The data couldn’t be written because it isn’t in the correct format.";

}  // namespace

// The English text is fixed at construction, while errorDescription renders through the catalog
// again on each call.
StowmereError::StowmereError(Case errorCase, Value value)
    : case_(errorCase), value_(std::move(value)) {
  setEnglishText(describe(case_, value_, Language::english));
}

StowmereError StowmereError::windowSystemOperationFailed(std::string sentence) {
  return {Case::windowSystemOperationFailed, std::move(sentence)};
}
StowmereError StowmereError::windowNotFound(std::int64_t windowNumber) {
  return {Case::windowNotFound, windowNumber};
}
StowmereError StowmereError::missionControlControlNotFound(std::string detail) {
  return {Case::missionControlControlNotFound, std::move(detail)};
}
StowmereError StowmereError::missionControlActionFailed(std::string detail) {
  return {Case::missionControlActionFailed, std::move(detail)};
}
StowmereError StowmereError::profileNotFound(std::string name) {
  return {Case::profileNotFound, std::move(name)};
}
StowmereError StowmereError::profileAlreadyExists(std::string normalizedName) {
  return {Case::profileAlreadyExists, std::move(normalizedName)};
}
StowmereError StowmereError::spaceCreationTimedOut(std::int64_t display) {
  return {Case::spaceCreationTimedOut, display};
}
// For cases that carry nothing; monostate makes text() empty and number() 0.
StowmereError StowmereError::of(Case errorCase) { return {errorCase, std::monostate{}}; }

// Gives the carried string, or an empty view when the value holds a number or nothing; number()
// likewise gives 0 when no number is carried.
std::string_view StowmereError::text() const {
  const auto* s = std::get_if<std::string>(&value_);
  return s ? std::string_view(*s) : std::string_view();
}

std::int64_t StowmereError::number() const {
  const auto* n = std::get_if<std::int64_t>(&value_);
  return n ? *n : 0;
}

std::string StowmereError::errorDescription() const {
  return describe(case_, value_, Language::localized);
}

// Fixed per case and independent of language; some codes differ from the case's name, as
// profileRequiresUpdateForAutomation gives "profile_requires_update".
std::string_view StowmereError::telemetryCode() const {
  switch (case_) {
    case Case::windowSystemOperationFailed: return "pane_core_operation_failed";
    case Case::windowNotFound: return "window_not_found";
    case Case::missionControlControlNotFound: return "mission_control_control_not_found";
    case Case::missionControlActionFailed: return "mission_control_action_failed";
    case Case::profileNotFound: return "profile_not_found";
    case Case::profileAlreadyExists: return "profile_already_exists";
    case Case::spaceCreationTimedOut: return "space_creation_timed_out";
    case Case::windowSystemUnavailable: return "pane_core_unavailable";
    case Case::accessibilityPermissionMissing: return "accessibility_permission_missing";
    case Case::restoreCancelled: return "restore_cancelled";
    case Case::profileNameInvalid: return "profile_name_invalid";
    case Case::profileRequiresUpdateForAutomation: return "profile_requires_update";
    case Case::finderAutomationPermissionMissing: return "finder_automation_permission_missing";
    case Case::finderFolderReadFailed: return "finder_folder_read_failed";
    case Case::finderWindowMatchAmbiguous: return "finder_window_match_ambiguous";
  }
  // Reached only for a value outside the enumerators.
  return "unexpected_error";
}

ProfileStoreSecurityError::ProfileStoreSecurityError(Case errorCase, std::string path, Cause cause)
    : case_(errorCase), cause_(cause), path_(std::move(path)) {
  setEnglishText(describe(case_, cause_, path_, Language::english));
}

std::string ProfileStoreSecurityError::errorDescription() const {
  return describe(case_, cause_, path_, Language::localized);
}

// The same description serves as the English text.
SystemError::SystemError(int errorNumber, std::string description)
    : errorNumber_(errorNumber), description_(std::move(description)) {
  setEnglishText(description_);
}

// For a description that is already localized, with its English version given separately.
SystemError::SystemError(int errorNumber, std::string description, std::string englishText)
    : errorNumber_(errorNumber), description_(std::move(description)) {
  setEnglishText(std::move(englishText));
}

// The key is built from the operation with two placeholders, escaped as {{}} so this first format
// leaves them in place. For example, the operation "open" gives the key "open “{}”: {}", which is
// then filled with the path and the system's reason in both languages.
SystemError SystemError::fromErrno(int errorNumber, std::string_view operation,
                                   std::string_view path) {
  const std::string key = fmt::format("{} “{{}}”: {{}}", operation);
  const std::string_view reason = std::strerror(errorNumber);
  return SystemError(errorNumber, text(Language::localized, key, path, reason),
                     text(Language::english, key, path, reason));
}

// With no path and no error number, the English text is the generic sentence followed by the
// detail in parentheses.
FileWriteError::FileWriteError(std::string detail) : detail_(std::move(detail)) {
  setEnglishText(fmt::format("{} ({})", describeWrite(0, {}, false, Language::english), detail_));
}

FileWriteError::FileWriteError(int errorNumber, std::string path, std::string detail)
    : errorNumber_(errorNumber), path_(std::move(path)), detail_(std::move(detail)) {
  // The English text adds the detail in parentheses, while errorDescription leaves it out.
  setEnglishText(fmt::format(
      "{} ({})", describeWrite(errorNumber_, path_, diskFull(), Language::english), detail_));
}

// EDQUOT counts as a full disk only where the platform defines it.
bool FileWriteError::diskFull() const {
  return errorNumber_ == ENOSPC
#ifdef EDQUOT
         || errorNumber_ == EDQUOT
#endif
      ;
}

std::string FileWriteError::errorDescription() const {
  return describeWrite(errorNumber_, path_, diskFull(), Language::localized);
}

DecodingError::DecodingError(std::string detail) : detail_(std::move(detail)) {
  setEnglishText(fmt::format("{} ({})", kDecodingMessage, detail_));
}
std::string DecodingError::errorDescription() const { return localized(kDecodingMessage); }

EncodingError::EncodingError(std::string detail) : detail_(std::move(detail)) {
  setEnglishText(fmt::format("{} ({})", kEncodingMessage, detail_));
}
std::string EncodingError::errorDescription() const { return localized(kEncodingMessage); }

}  // namespace stowmere

#pragma once

// The failures the system raises and reports. Each knows the text a user is shown for it; the
// places that turn a failure into an outcome (a notice, one window's event, one skipped file)
// catch `Failure` and show `errorDescription()`.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <variant>

namespace stowmere {

class Failure : public std::exception {
 public:
  // The localized, user-facing text.
  virtual std::string errorDescription() const = 0;
  // The English text, for logs and test output.
  const char* what() const noexcept override { return english_.c_str(); }

 protected:
  void setEnglishText(std::string text) { english_ = std::move(text); }

 private:
  std::string english_;
};

class StowmereError final : public Failure {
 public:
  // Cases with an associated value come first.
  enum class Case {
    windowSystemOperationFailed,    // string: a complete sentence written by the raiser
    windowNotFound,                 // integer: the window number
    missionControlControlNotFound,  // string: diagnostic detail, never shown
    missionControlActionFailed,     // string: diagnostic detail, never shown
    profileNotFound,                // string: the layout name as the caller gave it
    profileAlreadyExists,           // string: the normalized layout name
    spaceCreationTimedOut,          // integer: the display index
    windowSystemUnavailable,
    accessibilityPermissionMissing,
    restoreCancelled,
    profileNameInvalid,
    profileRequiresUpdateForAutomation,
    finderAutomationPermissionMissing,
    finderFolderReadFailed,
    finderWindowMatchAmbiguous,
  };
  static constexpr int caseCount = 15;

  using Value = std::variant<std::monostate, std::string, std::int64_t>;

  static StowmereError windowSystemOperationFailed(std::string sentence);
  static StowmereError windowNotFound(std::int64_t windowNumber);
  static StowmereError missionControlControlNotFound(std::string detail);
  static StowmereError missionControlActionFailed(std::string detail);
  static StowmereError profileNotFound(std::string name);
  static StowmereError profileAlreadyExists(std::string normalizedName);
  static StowmereError spaceCreationTimedOut(std::int64_t display);
  // For the cases without a value.
  static StowmereError of(Case errorCase);

  Case errorCase() const { return case_; }
  const Value& value() const { return value_; }
  // The associated string or integer; empty / 0 for cases of the other kind.
  std::string_view text() const;
  std::int64_t number() const;

  std::string errorDescription() const override;
  // Stable, locale-independent snake_case code for error reports.
  std::string_view telemetryCode() const;

  friend bool operator==(const StowmereError& a, const StowmereError& b) {
    return a.case_ == b.case_ && a.value_ == b.value_;
  }

 private:
  StowmereError(Case errorCase, Value value);
  Case case_;
  Value value_;
};

// The store's refusals of a folder or file that is not what it claims to be. The text names the
// folder or file when the raiser gives it, and says when its size was the reason.
class ProfileStoreSecurityError final : public Failure {
 public:
  enum class Case { unsafeStorageLocation, unsafeProfileFile };
  // Why a file was refused: too large says more to a user than "unsafe".
  enum class Cause { unsafe, tooLarge };
  explicit ProfileStoreSecurityError(Case errorCase, std::string path = {},
                                     Cause cause = Cause::unsafe);
  Case errorCase() const { return case_; }
  Cause cause() const { return cause_; }
  // The folder or file refused; empty when the raiser didn't say.
  const std::string& path() const { return path_; }
  std::string errorDescription() const override;
  friend bool operator==(const ProfileStoreSecurityError& a, const ProfileStoreSecurityError& b) {
    return a.case_ == b.case_ && a.cause_ == b.cause_ && a.path_ == b.path_;
  }

 private:
  Case case_;
  Cause cause_;
  std::string path_;
};

// A failure whose whole text is one sentence its raiser wrote, already localized ("there is no
// window 12", "the simulated desktop … doesn’t exist"). Raisers that want a type of their own
// derive from it and add nothing.
class DescribedFailure : public Failure {
 public:
  explicit DescribedFailure(std::string description) : description_(std::move(description)) {
    setEnglishText(description_);
  }
  std::string errorDescription() const override { return description_; }

 private:
  std::string description_;
};

// A failure of the operating system (a file that can't be read, written, moved …). It keeps the
// system's own description of what went wrong and the error number behind it.
class SystemError final : public Failure {
 public:
  // `description` is shown as it is: the raiser localized it.
  SystemError(int errorNumber, std::string description);
  // `description` localized, `englishText` the same sentence in English for `what()`.
  SystemError(int errorNumber, std::string description, std::string englishText);
  // "<operation> “<path>”: <strerror>" for a failed call on a file. The operation is the start of
  // the sentence, which is looked up whole ("Opening “{}”: {}") so that a catalog can reorder it.
  static SystemError fromErrno(int errorNumber, std::string_view operation, std::string_view path);
  int errorNumber() const { return errorNumber_; }
  std::string errorDescription() const override { return description_; }

 private:
  int errorNumber_;
  std::string description_;
};

// A file that could not be written. Given the file and the system's error number, the text names
// both, and a full disk ("The disk is full.") in so many words; without them it says no more than
// that the file couldn't be saved. `detail()` keeps the system's own text for diagnostics.
class FileWriteError final : public Failure {
 public:
  explicit FileWriteError(std::string detail);
  FileWriteError(int errorNumber, std::string path, std::string detail);
  const std::string& detail() const { return detail_; }
  int errorNumber() const { return errorNumber_; }
  const std::string& path() const { return path_; }
  // ENOSPC or EDQUOT: no room left on the disk or in the user's quota.
  bool diskFull() const;
  std::string errorDescription() const override;

 private:
  int errorNumber_ = 0;
  std::string path_;
  std::string detail_;
};

// JSON that is not a valid document of the expected shape (malformed, a missing key, a value of the
// wrong type, an unreadable date). `detail()` names the offending key for diagnostics.
class DecodingError final : public Failure {
 public:
  explicit DecodingError(std::string detail);
  const std::string& detail() const { return detail_; }
  std::string errorDescription() const override;

 private:
  std::string detail_;
};

// A value that can't be written as JSON (a non-finite number).
class EncodingError final : public Failure {
 public:
  explicit EncodingError(std::string detail);
  const std::string& detail() const { return detail_; }
  std::string errorDescription() const override;

 private:
  std::string detail_;
};

}  // namespace stowmere

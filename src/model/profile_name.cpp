/*
 * Cleans and checks layout names with ICU. Text is converted from UTF-8 to UTF-16, trimmed of
 * Unicode white space, composed to NFC and tested against a frozen set of allowed characters.
 * normalizedProfileName runs these steps in that order and then measures the UTF-8 length of the
 * composed form, so the byte limit applies to exactly what is stored.
 */
#include "model/profile_name.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include "model/errors.h"

namespace stowmere {
namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Steps by code point rather than code unit, so a surrogate pair is never split. Text made only of
// white space ends with start == end and gives an empty string.
icu::UnicodeString trimmed(const icu::UnicodeString& text) {
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start) {
    const int32_t previous = text.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(text.char32At(previous))) break;
    end = previous;
  }
  return icu::UnicodeString(text, start, end - start);
}

icu::UnicodeString composed(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;  // ICU's data is built in; this does not happen in practice
  icu::UnicodeString result = nfc->normalize(text, status);
  // On a failure the input is returned as it was, with no error.
  return U_FAILURE(status) ? text : result;
}

// Letters and digits of any script, space, underscore, hyphen-minus.
const icu::UnicodeSet& allowedCharacters() {
  static const icu::UnicodeSet set = [] {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet s(icu::UnicodeString(u"[\\p{L}\\p{N}\\u0020_\\-]"), status);
    // Freezing makes the shared static set immutable, so lookups from any thread can use it.
    s.freeze();
    return s;
  }();
  return set;
}

icu::UnicodeString trimmedComposedText(std::string_view name) {
  return composed(trimmed(fromUtf8(name)));
}

bool onlyNameCharacters(const icu::UnicodeString& text) {
  // span returns the length of the leading run of allowed characters. That length equals the whole
  // length only when every character is allowed.
  return !text.isEmpty() && allowedCharacters().span(text, 0, USET_SPAN_CONTAINED) == text.length();
}

}  // namespace

std::string trimmedText(std::string_view text) {
  std::string result;
  trimmed(fromUtf8(text)).toUTF8String(result);
  return result;
}

bool hasOnlyNameCharacters(std::string_view text) { return onlyNameCharacters(fromUtf8(text)); }

std::string trimmedComposed(std::string_view name) {
  std::string result;
  trimmedComposedText(name).toUTF8String(result);
  return result;
}

std::string normalizedProfileName(std::string_view name) {
  const auto text = trimmedComposedText(name);
  std::string result;
  text.toUTF8String(result);
  // The limit is measured in bytes after composition. A decomposed "Café" is 6 bytes but counts as
  // 5 once composed.
  if (result.size() > kMaximumProfileNameBytes || !onlyNameCharacters(text)) {
    throw StowmereError::of(StowmereError::Case::profileNameInvalid);
  }
  return result;
}

}  // namespace stowmere

/*
 * Text helpers built on ICU and on plain byte work. foldedTitle gives the form under which window
 * titles are compared. validUTF8 repairs byte sequences. loggableText builds on validUTF8 and
 * escapes control characters. utf8FromLatin1 widens Latin-1 bytes to UTF-8.
 */
#include "model/text_folding.h"

#include <fmt/format.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <vector>

#include "model/profile_name.h"

namespace stowmere {

std::string foldedTitle(std::string_view title) {
  const std::string trimmed = trimmedComposed(title);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // Both getters share one status, so a failure from either is caught. In that case only trimming
  // and composition are applied.
  if (U_FAILURE(status)) return trimmed;

  const auto text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(trimmed.data(), static_cast<int32_t>(trimmed.size())));
  const icu::UnicodeString decomposed = nfd->normalize(text, status);
  // Accents are the combining marks that decomposition split off.
  icu::UnicodeString bare;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    // Dropping non-spacing marks after NFD strips accents: "é" decomposes to "e" plus U+0301, and
    // only the "e" is kept.
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  // Case is folded after the marks are gone, and NFC then recomposes whatever remains.
  bare.foldCase(U_FOLD_CASE_DEFAULT);
  const icu::UnicodeString folded = nfc->normalize(bare, status);
  std::string result;
  (U_FAILURE(status) ? bare : folded).toUTF8String(result);
  return result;
}

std::string validUTF8(std::string_view text) {
  const auto length = static_cast<int32_t>(text.size());
  UErrorCode status = U_ZERO_ERROR;
  // UTF-16 never needs more units than the UTF-8 it came from has bytes.
  std::vector<UChar> units(text.size() + 1);
  int32_t unitCount = 0;
  u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &unitCount, text.data(),
                       length, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  std::string result;
  // This constructor makes a read-only alias of units rather than a copy, which is enough because
  // the vector outlives the conversion.
  icu::UnicodeString(false, units.data(), unitCount).toUTF8String(result);
  return result;
}

std::string loggableText(std::string_view text) {
  const std::string valid = validUTF8(text);
  std::string result;
  result.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    // Valid UTF-8: the lead byte says how long the sequence is.
    const auto lead = static_cast<unsigned char>(valid[i]);
    // Lead bytes below 0xE0 start 2-byte sequences, below 0xF0 3-byte ones, and the rest 4-byte
    // ones. The mask keeps the payload bits: 0xC3 & 0x1F = 0x03, and with 0xA9 that gives (0x03 <<
    // 6) | 0x29 = U+00E9.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    UChar32 c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < valid.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    if (c == '\\') {
      result += "\\\\";
    } else if (u_iscntrl(c)) {
      result += c < 0x80 ? fmt::format("\\x{:02x}", c) : fmt::format("\\u{:04x}", c);
    } else {
      result.append(valid, i, length);
    }
    i += length;
  }
  return result;
}

std::string utf8FromLatin1(std::string_view text) {
  std::string result;
  result.reserve(text.size() * 2);
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x80) {
      result += byte;
    } else {
      // Each byte from 0x80 to 0xFF is the code point of the same value, written as two bytes. For
      // example, 0xE9 gives 0xC3 0xA9.
      result += static_cast<char>(0xC0 | (c >> 6));
      result += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return result;
}

}  // namespace stowmere

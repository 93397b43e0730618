#include "texts/text_comparison.h"

#include <memory>
#include <string>
#include <unicode/coll.h>
#include <unicode/locid.h>

namespace stowmere::texts {
namespace {

// The collator of the user's language, made again only when the language changes.
const icu::Collator* caseBlindCollator() {
  thread_local std::string madeFor;
  thread_local std::unique_ptr<icu::Collator> collator;
  const icu::Locale& language = icu::Locale::getDefault();
  if (collator && madeFor == language.getName()) return collator.get();
  madeFor = language.getName();
  // The C locale's collation (en_US_POSIX) orders by code point, so letter case differs at the
  // first level there; people running without a language still compare as the root language does.
  const bool posix = std::string(language.getName()) == "en_US_POSIX";
  UErrorCode status = U_ZERO_ERROR;
  collator.reset(icu::Collator::createInstance(posix ? icu::Locale::getRoot() : language, status));
  if (U_FAILURE(status)) collator.reset();
  if (collator) collator->setStrength(icu::Collator::SECONDARY);  // case doesn't count, accents do
  return collator.get();
}

int bytewise(std::string_view a, std::string_view b) {
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

int compareIgnoringCase(std::string_view a, std::string_view b) {
  const auto* collator = caseBlindCollator();
  if (collator == nullptr) return bytewise(a, b);
  UErrorCode status = U_ZERO_ERROR;
  const auto order =
      collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return bytewise(a, b);
  return order == UCOL_LESS ? -1 : order == UCOL_EQUAL ? 0 : 1;
}

}  // namespace stowmere::texts
